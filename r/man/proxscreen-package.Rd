\name{proxscreen-package}
\alias{proxscreen-package}
\docType{package}
\title{Screening the locations of multi-year plant-breeding trials}
\description{
\code{\link{prepare}} makes a job from a table of trial results,
\code{\link{screen_job}} screens it in the R session and returns its tables
as data frames, \code{\link{as.dist.proxscreen}} a block's reduced matrix as
a \code{dist}, \code{\link{plot.proxscreen}} draws the heatmap, the drop
order and the status grid, and \code{\link{report}} writes the HTML report.
The package is built from the same C++ library as the \command{proxscreen}
command line.
}
\examples{
x <- screen_job(prepare(california_wheat))
summary(x)
}

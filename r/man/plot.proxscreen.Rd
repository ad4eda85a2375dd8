\name{plot.proxscreen}
\alias{plot.proxscreen}
\alias{print.proxscreen}
\alias{summary.proxscreen}
\alias{print.summary.proxscreen}
\title{Print, summarise and plot a screened job}
\description{
\code{print} tells the job, its blocks, what was eliminated and why, the
similar pairs of the last block and the drop order; \code{summary} counts
the locations by status and block, the similar pairs, the groups and the
sites that can go. \code{plot} draws the heatmap of a block's reduced matrix
in the report's leaf order and on its scale, the drop order curve, or the
status of every location in every year.
}
\usage{
\method{print}{proxscreen}(x, ...)
\method{summary}{proxscreen}(object, ...)
\method{plot}{proxscreen}(x, y, type = c("heatmap", "drop", "status"), block = NULL, ...)
}
\arguments{
  \item{x, object}{a screened job, as \code{\link{screen_job}} returns it.}
  \item{y}{not used.}
  \item{type}{\code{"heatmap"}: the block's reduced matrix in the leaf order of the average-linkage
    clustering the report draws, with the report's colours (r from -1 to 1; SEDs from 0 to the largest of
    all blocks; empty cells, the SED diagonal and values outside the measure's domain in colours of their
    own); \code{"drop"}: the coverage and the smallest cover against the number of sites kept, from all
    the retained sites of the last block down to one, the first site dropped that no kept site is similar
    to marked; \code{"status"}: the location by year grid of retained, eliminated and no comparisons.}
  \item{block}{for the heatmap, the block; \code{NULL} for the last.}
  \item{...}{passed to \code{\link[graphics]{image}} or \code{\link[graphics]{plot}}.}
}
\value{\code{print} and \code{plot} return \code{x} invisibly; \code{summary} an object of class
  \code{summary.proxscreen}.}
\examples{
x <- screen_job(system.file("extdata", "network.PRX", package = "proxscreen"))
x
summary(x)
plot(x)
plot(x, type = "drop")
plot(x, type = "status")

w <- screen_job(prepare(california_wheat))
plot(w, block = 8)
}

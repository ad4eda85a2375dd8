\name{report}
\alias{report}
\title{Write the HTML report of a screened job}
\description{
Writes the report \command{proxscreen --report} writes: the decision on
which sites to drop, the heatmap viewer, the status of the locations year by
year, the eliminations and the groups of similar sites. The job is run once
more, with the settings it was screened with, in a folder of its own, so
that the ELM, EMA and MAE files of \code{x} stay as they are.
}
\usage{report(x, file)}
\arguments{
  \item{x}{a screened job, as \code{\link{screen_job}} returns it.}
  \item{file}{the path of the HTML file.}
}
\value{The path of the report, invisibly.}
\examples{
x <- screen_job(system.file("extdata", "trial.PRX", package = "proxscreen"))
page <- report(x, tempfile(fileext = ".html"))
file.size(page)

w <- screen_job(prepare(california_wheat))
report(w, tempfile(fileext = ".html"))
}

\name{as.dist.proxscreen}
\alias{as.dist.proxscreen}
\alias{as.dist}
\alias{as.dist.default}
\title{A block's reduced matrix as a dist}
\description{
The reduced matrix of a year block, its retained locations labelled as in the
tables' matrix files, as a \code{dist}: the SEDs of a job of SEDs, and
1 - r, the distance the report and the groups cluster on, of a job of
correlations.
}
\usage{
as.dist(m, diag = FALSE, upper = FALSE, ...)
\method{as.dist}{proxscreen}(m, diag = FALSE, upper = FALSE, block = NULL, ...)
}
\arguments{
  \item{m}{a screened job, as \code{\link{screen_job}} returns it; any other object goes to
    \code{\link[stats]{as.dist}}.}
  \item{diag, upper}{as for \code{\link[stats]{as.dist}}.}
  \item{block}{the block (the \code{block} column of the tables); \code{NULL} for the last, the one that
    holds every year.}
  \item{...}{not used.}
}
\details{
\pkg{stats}' \code{as.dist} takes no further arguments, so the package's
generic of the same name takes \code{block} and hands every other object to
it. An empty cell between retained locations (which the screening leaves only
where the job warns of it) is \code{NA}.
}
\value{A \code{dist} object; its \code{method} attribute is \code{"SED"} or \code{"1 - r"}.}
\examples{
x <- screen_job(system.file("extdata", "trial.PRX", package = "proxscreen"))
d <- as.dist(x)
plot(hclust(d, method = "average"))
as.dist(x, block = 1)

w <- screen_job(prepare(california_wheat, measure = "r"))
round(as.dist(w), 3)
}

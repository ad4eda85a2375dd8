\name{screen_job}
\alias{screen_job}
\alias{proxscreen}
\title{Screen a job in the R session}
\description{
Runs a job, as \command{proxscreen --tables JOB} runs it, in the R session,
and returns its tables as data frames built from the program's results.
}
\usage{
screen_job(job, similar_r = 0.8, keep = NULL, workspace = "auto",
           similar_sed = NULL, output = NULL)
}
\arguments{
  \item{job}{a job from \code{\link{prepare}}, or the path of a job's PRX file, with or without its
    extension \code{.PRX}. Its NAQ file stands beside it, and where its \code{names.csv} does, the tables
    show the full names.}
  \item{similar_r}{T: a pair of sites is similar when its 95 \% interval of r starts at T or above, it was
    compared in 2 years or more, and r stays at T or above with any one year left out; groups merge up to
    1 - T (\option{--similar-r}).}
  \item{keep}{a proposed network: the path of a keep file (one location number or name a line), or the
    locations by number or name (\option{--keep}).}
  \item{workspace}{\code{"auto"} sizes the workspace to the job; \code{NULL} keeps the present capacities;
    \code{c(DZ, MZ, AZ)} tests the job against these (\option{--workspace}).}
  \item{similar_sed}{for a job whose values are SEDs as read: the largest SED of a similar pair
    (\option{--similar-sed}); without it such a job has no similar pairs and no groups.}
  \item{output}{the folder of the ELM, EMA and MAE files; \code{NULL} for a new temporary folder.}
}
\details{
The warnings of the job (likely mistakes in the input) are R warnings of
class \code{proxscreen_warning}. A fatal error is an R error of class
\code{proxscreen_error} with the program's message; a refused job (workspace
too small, not enough memory, counts that differ) an error of class
\code{proxscreen_refusal}; a proposed network that names no retained
location of the last block an error of class \code{proxscreen_keep_error}.
}
\value{
An object of class \code{proxscreen}, a list with
\item{locations, pairs}{the rows of \file{locations.csv} and \file{pairs.csv} (tables version 3), their
  columns as the README defines them: names and words as text, numbers of locations, blocks and counts
  as integers, values as reals, \code{NA} where the tables write NA.}
\item{similar}{the similar pairs of every block (\file{similar.csv}).}
\item{drop_order}{the drop order of the last block (\file{drop-order.csv}); \code{no_drop_order} says why
  there is none.}
\item{keep, kept}{with \code{keep}: the sites the network leaves out (\file{keep.csv}) and the sites it
  keeps.}
\item{groups}{a row for each site of each group of similar sites of the last block: its nearest
  neighbour, the group's weakest evidence (its pairs, how many were compared, over how many years,
  whether it rests on one year, its weakest pair) and how the group stood in the earlier blocks.}
\item{blocks}{a row for each year block: retained, eliminated and locations without comparisons, similar
  pairs and groups.}
\item{leaves}{each block's leaf order of the clustering that orders the report's heatmap.}
\item{warnings}{the job's warning lines.}
\item{files}{the ELM, EMA and MAE files written.}
and the job's \code{title}, \code{measure}, \code{dims} and \code{settings}.
}
\seealso{\code{\link{as.dist.proxscreen}}, \code{\link{plot.proxscreen}}, \code{\link{report}}}
\examples{
x <- screen_job(system.file("extdata", "trial.PRX", package = "proxscreen"))
x
subset(x$locations, status == "eliminated", c(year, loc_name, reason))
x$drop_order[, c("step", "loc_name", "nearest_name", "r", "coverage")]

w <- screen_job(prepare(california_wheat), keep = c("Yolo1", "Kern", "Tulare", "Fresno"))
subset(w$pairs, block == 14 & in_reduced == 1, c(loc1_name, loc2_name, r, r_low, r_high))[1:5, ]
w$keep[, c("loc_name", "nearest_name", "r", "coverage")]
}

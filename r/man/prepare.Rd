\name{prepare}
\alias{prepare}
\alias{print.proxscreen_job}
\title{Prepare a job from a table of trial results}
\description{
Turns a long table of trial results (one row per plot or genotype mean) into
a job: the PRX file of cumulative proximity sums, the NAQ file of names and
\code{names.csv} with every full name, byte for byte as
\command{proxscreen prepare} writes them.
}
\usage{
prepare(data, year = NULL, location = NULL, genotype = NULL, value = NULL,
        trial = NULL, min_genotypes = 5, own_r = 0.999, weighted = TRUE,
        measure = c("sed", "r"), title = NULL, job = NULL)
}
\arguments{
  \item{data}{a data frame, or the path of a CSV table as \command{proxscreen prepare} reads it.}
  \item{year, location, genotype, value}{the names of the columns; \code{NULL} finds the one column named
    \code{year}, \code{yr} or \code{season}; \code{location}, \code{loc} or \code{site};
    \code{genotype}, \code{gen}, \code{geno}, \code{entry}, \code{variety}, \code{cultivar} or \code{line};
    \code{yield} or \code{value} (in any case).}
  \item{trial}{the column of several trials at one location in one year, or \code{NULL}: a trial is one
    location in one year.}
  \item{min_genotypes}{the fewest common genotypes for a comparison.}
  \item{own_r}{each location's own correlation (the diagonal).}
  \item{weighted}{\code{TRUE}: the proximities are sums of n z (WEIGHT \code{W}); \code{FALSE}: of z
    (\code{U}).}
  \item{measure}{\code{"sed"}: the screening converts the correlations to SEDs (PRXTYP \code{R});
    \code{"r"}: it keeps them (\code{C}).}
  \item{title}{the job title; \code{NULL} for \dQuote{Prepared from} and the table's file name (or the
    data frame's name).}
  \item{job}{the path of the job without its extension; \code{NULL} for a new temporary folder.}
}
\details{
A data frame's values reach the program as the reals R holds; \code{NA} is a
missing value, and a value that is not finite is an error. Year, location,
trial and genotype are taken as text (\code{as.character}), so a numeric year
column gives the years as R writes them. An error of the table (an empty name,
a value that is not a number) is an R error of class \code{proxscreen_error}
naming the row (the data frame's row, or the file's line) and the column; a
column that cannot be found is an R error naming it.
}
\value{
An object of class \code{proxscreen_job}: \code{job} (the path without
extension), \code{files} (the PRX, NAQ and names files), \code{table} and
\code{summary} (rows, missing values, years, locations, genotypes, trials,
comparisons, pairs with too few common genotypes, pairs whose means do not
vary). Give it to \code{\link{screen_job}}.
}
\examples{
job <- prepare(california_wheat)
job
head(readLines(job$files[["PRX"]]), 4)

# The same table as the CSV file the command line reads.
csv <- system.file("extdata", "california-wheat.csv", package = "proxscreen")
prepare(csv, measure = "r")
}

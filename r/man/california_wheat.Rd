\name{california_wheat}
\alias{california_wheat}
\docType{data}
\title{California wheat variety trials, 2005 to 2018}
\description{
The plot yields of California's wheat variety trials: 211 genotypes at 9
locations over 14 years, 4 replicates each, 13,996 rows of which 43 have no
yield (public domain, George and Lundy 2019). The package's copy of
\file{examples/california-wheat.csv}.
}
\usage{california_wheat}
\format{A data frame with columns \code{gen} (the genotype), \code{year}, \code{loc} (the location),
  \code{block} (the replicate) and \code{yield}.}
\source{Nicholas George and Mark Lundy (2019). Quantifying Genotype x Environment Effects in Long-Term
  Common Wheat Yield Trials from an Agroecologically Diverse Production Region. Crop Science 59,
  1960-1972, doi:10.2135/cropsci2019.01.0010. Public domain.}
\examples{
str(california_wheat)
job <- prepare(california_wheat)
screen_job(job)
}

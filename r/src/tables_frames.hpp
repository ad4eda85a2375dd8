#pragma once
// The tables of a job as R's data frames: the columns of the tables of
// version 3, each of the type its values have (names and words as text,
// counts and numbers of locations as integers, values as reals), NA where
// the tables write NA.

#include <Rcpp.h>

#include <cmath>

#include "tables/collected_tables.hpp"

namespace proxscreen_r {

// A real of the tables as R shows it: NA where the tables write NA (NaN).
inline double na_for_nan(double v) { return std::isnan(v) ? NA_REAL : v; }

// A list of the job's facts, its blocks, and the data frames `pairs` (made
// already: pairs_as_they_come.hpp), `locations`, `drop_order`, `keep`
// (NULL without a proposed network) and `groups`, with each block's leaf
// order.
Rcpp::List tables_list(const tables::CollectedTables& t, const Rcpp::RObject& pairs);

}  // namespace proxscreen_r

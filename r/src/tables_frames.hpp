#pragma once
// The tables of a job as R's data frames: the columns of the tables of
// version 3, each of the type its values have (names and words as text,
// counts and numbers of locations as integers, values as reals), NA where
// the tables write NA.

#include <Rcpp.h>

#include "tables/collected_tables.hpp"

namespace proxscreen_r {

// A list of the job's facts, its blocks, and the data frames `pairs`
// (`pairs` where it was made already, else NULL), `locations`,
// `drop_order`, `keep` (NULL without a proposed network) and `groups`, with
// each block's leaf order.
Rcpp::List tables_list(const tables::CollectedTables& t, const Rcpp::RObject& pairs = Rcpp::RObject());

}  // namespace proxscreen_r

#pragma once
// The numbers of a row of the pairs' data frame, from the tables collector's
// columns into R's, through pointers into R's memory taken on R's thread:
// no call into R here, so that other threads can fill rows beside it.

#include <Rcpp.h>

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "tables/collected_tables.hpp"

namespace proxscreen_r {

inline double na_for_nan(double v) { return std::isnan(v) ? NA_REAL : v; }

struct PairNumbers {
  int *year_index, *block, *loc1, *loc2, *n_genotypes, *n_locations, *n_years, *in_reduced, *similar;
  double *value, *r, *r_low, *r_high, *year_r, *loo_min_r;

  // Row k, the pair of locations j < i of a block of year `year`, from row
  // k of the collector's columns.
  void set(const tables::PairColumns& p, std::size_t k, std::int32_t year, std::int32_t block_number, std::int32_t i,
           std::int32_t j) const {
    year_index[k] = year;
    block[k] = block_number;
    loc1[k] = j;
    loc2[k] = i;
    value[k] = p.n_years[k] == 0 ? NA_REAL : p.value[k];
    n_genotypes[k] = p.n_genotypes[k];
    n_locations[k] = p.n_locations[k];
    n_years[k] = p.n_years[k];
    in_reduced[k] = p.in_reduced[k];
    r[k] = na_for_nan(p.r[k]);
    r_low[k] = na_for_nan(p.r_low[k]);
    r_high[k] = na_for_nan(p.r_high[k]);
    year_r[k] = na_for_nan(p.year_r[k]);
    loo_min_r[k] = na_for_nan(p.loo_min_r[k]);
    similar[k] = p.similar[k] < 0 ? NA_INTEGER : p.similar[k];
  }
};

}  // namespace proxscreen_r

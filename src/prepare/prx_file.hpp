#pragma once
// The text of a prepared PRX file: the header, the option record and one
// block a year, each matrix row starting a new record and going on over
// further records after 10 values, so that records stay short for older
// readers of the format. Reals are the shortest text that reads back to
// the same 64-bit real.

#include <cstdint>
#include <string>

#include "prepare/proximity_sums.hpp"
#include "record/out_stream.hpp"

namespace prepare {

// What the header and the option record say.
struct PrxHead {
  std::int64_t years = 0;
  std::int64_t locations = 0;
  std::int64_t genotypes = 0;
  bool weighted = true;        // WEIGHT W, else U
  bool correlations = false;   // PRXTYP C: keep correlations; else R: to SEDs
};

// The header (years, locations, genotypes, 1 and the number of years) and
// the option record, e.g. "     W     R     C     Z".
void write_prx_head(record::OutStream& out, const PrxHead& head);

// The block of year `year_index` (from 1): the year record, the summed
// proximities, then the genotype, location and year comparisons, each row
// of these led by its location's marginal, the off-diagonal sum of its row.
// Its text is made in pieces on up to `threads` threads and written in
// order. A marginal beyond the 32-bit counts of a PRX file is a fatal error.
void write_prx_block(record::OutStream& out, std::int64_t year_index, const ProximitySums& sums, unsigned threads);

}  // namespace prepare

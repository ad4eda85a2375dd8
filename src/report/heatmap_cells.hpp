#pragma once
// A year's cells as the viewer reads them (the contract at the top of
// src/report/page/opening.js): the lower triangle over the retained locations in
// ascending order, diagonal included; the values as float32 in four byte
// planes (plane k holds byte k of every little-endian float32, so that the
// planes of sign and exponent, nearly constant, compress to little), then
// the genotype, location and year counts, each in the fewest bytes that
// hold it; the whole one zlib stream.
//
// The viewer colours a cell by its value and shows it to 4 significant
// digits. A value keeps 15 bits of its mantissa, which is better than that
// (a relative error of at most 2^-16) and leaves the lowest byte plane all
// zeros: a quarter of the values' bytes that zlib passes almost for free.

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "job/snapshot.hpp"

namespace report {

struct PackedCells {
  std::string zlib;                        // the zlib stream
  std::array<std::int32_t, 3> widths{};    // bytes a genotype, location and year count
  double max = 0.0;                        // SED: see largest_sed; NaN when there is none
};

// Bytes a signed little-endian count needs to hold every value from lo to
// hi: 1, 2 or 4.
std::int32_t count_width(std::int32_t lo, std::int32_t hi);

// A value as the viewer holds it: the nearest float32 with 15 bits of
// mantissa; an infinity of its sign beyond float32's range, NaN as NaN.
float viewer_value(double value);

// The cells of year `y` between its retained locations (numbers from 1,
// ascending). For SED, `max` is the largest float32 SED between two
// distinct retained locations in a cell that is not empty, finite and not
// negative. `scratch` holds the bytes before compression; kept from one
// year to the next, it costs no fresh memory.
PackedCells pack_cells(const job::Snapshot& y, std::span<const std::int32_t> retained, bool sed,
                       std::string& scratch);

}  // namespace report

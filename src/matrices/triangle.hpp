#pragma once
// Packed triangles: a symmetric matrix over the locations kept as its lower
// triangle by rows, diagonal included. Locations are numbered from 1; the
// returned positions index the arrays from 0.

#include <cstddef>
#include <cstdint>
#include <span>

#include "record/values.hpp"

namespace matrices {

using Reals = std::span<double>;
using Ints = std::span<std::int32_t>;
using Names = std::span<record::Name>;

// First position of row i.
inline std::size_t row_start(std::int64_t i) { return static_cast<std::size_t>(i * (i - 1) / 2); }
// Cell (i, j), j <= i.
inline std::size_t cell(std::int64_t i, std::int64_t j) { return row_start(i) + static_cast<std::size_t>(j - 1); }

// A strict lower triangle (no diagonal) over points numbered from 0, as the
// distances between clustered locations are kept: (i, j), j < i, is at
// row_start(i) + j.
inline std::size_t strict_cell(std::int64_t i, std::int64_t j) { return row_start(i) + static_cast<std::size_t>(j); }

}  // namespace matrices

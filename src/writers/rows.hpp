#pragma once
// The comparison-row record, shared by the full-size matrices of the MAE
// file and the reduced ones of the ELM listing: number, marginal, then the
// row, 28 counts to a record, continuation records from column 12.

#include "record/layout.hpp"

namespace writers {

extern const record::Layout COUNT_ROW;

}  // namespace writers

#pragma once
// The name file: names of years, locations and genotypes, and their listing.

#include <vector>

#include "diagnostics/warnings.hpp"
#include "matrices/year_state.hpp"
#include "record/in_stream.hpp"
#include "record/out_stream.hpp"

namespace job {

// Reads the three name tables from the NAQ file, each as long as its span,
// and lists them in the ELM file Returns the warnings about the
// names: names cut to 8 characters, names of one table the same as stored.
std::vector<diagnostics::Warning> read_names(record::InStream& naq, record::OutStream& elm, const matrices::NameTables& names);

}  // namespace job

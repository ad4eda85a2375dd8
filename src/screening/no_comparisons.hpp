#pragma once
// Status of each location for the year: retained when it has year
// comparisons, listed in the ELM file when it has none.

#include "matrices/triangle.hpp"

namespace screening {

using matrices::Ints;
using matrices::Names;
using matrices::Reals;

void NOCOMP(Ints KII, Ints y_com, Ints LFLAG, Names locations, std::int32_t NTM, std::int32_t MAXL,
            std::int32_t& NLC);

}  // namespace screening

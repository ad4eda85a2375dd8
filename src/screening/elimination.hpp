#pragma once
// Elimination of locations with empty cells, one location a pass.

#include "matrices/triangle.hpp"

namespace screening {

using matrices::Ints;
using matrices::Names;
using matrices::Reals;

void ELIMEC(Reals PII, Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com, Ints LFLAG,
            Names locations, std::int32_t NTM, std::int32_t MAXL, std::int32_t& NLC);

}  // namespace screening

#pragma once
// The MAE file's year block: the full-size matrices as screening left them.

#include "matrices/triangle.hpp"

namespace writers {

using matrices::Ints;
using matrices::Names;
using matrices::Reals;

void WRELIM(Reals PII, Ints LFLAG, Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com,
            std::int32_t NTM, std::int32_t MAXL, std::int32_t NLC);

}  // namespace writers

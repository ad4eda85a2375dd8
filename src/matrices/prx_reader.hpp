#pragma once
// One year block of the PRX file: the summed proximities and the three
// comparison-count triangles, each count row led by its location's marginal.

#include "matrices/triangle.hpp"

namespace matrices {

void RDCUM(Reals PII, Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com, std::int32_t NTM,
           std::int32_t MAXL);

}  // namespace matrices

#pragma once
// The job driver: title, options, counts, names, then the year blocks of the
// PRX file through the per-year pipeline until the file ends.

#include <cstdint>

#include "matrices/triangle.hpp"

namespace job {

using matrices::Ints;
using matrices::Names;
using matrices::Reals;

void JOBRUN(Reals PII, Ints EII, Ints ZII, Ints KII, Ints g_com, Ints l_com, Ints y_com, Ints LFLAG,
            Names years, Names locations, Names genotypes, Names locations2, std::int32_t MAXY,
            std::int32_t MAXL, std::int32_t MAXG, std::int32_t IYS, std::int32_t IYF, std::int32_t NYA,
            std::int32_t NTM);

}  // namespace job

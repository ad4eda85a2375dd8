#pragma once
// The name file: names of years, locations and genotypes, and their listing.

#include <cstdint>

#include "matrices/triangle.hpp"

namespace job {

void RDNAME(matrices::Names years, matrices::Names locations, matrices::Names genotypes,
            std::int32_t MAXY, std::int32_t MAXL, std::int32_t MAXG);

}  // namespace job

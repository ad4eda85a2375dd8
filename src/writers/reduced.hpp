#pragma once
// The reduced matrices: the year's matrices cut down in place to the
// retained locations, written to the EMA file and the ELM listing.

#include "matrices/triangle.hpp"

namespace writers {

using matrices::Ints;
using matrices::Names;
using matrices::Reals;

// `year` names the year in the warning written when screening has left
// empty cells between retained locations.
void WRREDU(Reals PII, Ints LFLAG, Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com,
            Names locations2, std::int32_t NTM, std::int32_t MAXL, std::int32_t NLC, const record::Name& year);

}  // namespace writers

#pragma once
// The records at the head of the two input files, read alike by the job and
// by the web page's preview of it.

#include "record/layout.hpp"

namespace job {

// NAQ record 1: the job title, of which the first 50 characters count.
extern const record::Layout TITLE_RECORD;
// PRX record 2: the option letters WEIGHT, PRXTYP, SEDTYP and CORTYP in
// columns 6, 12, 18 and 24.
extern const record::Layout OPTION_RECORD;

}  // namespace job

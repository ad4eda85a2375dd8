/*
 * Holds the single definition of each head format that its readers share.
 */
#include "job/input_heads.hpp"

namespace job {

const record::Layout TITLE_RECORD{"A"};
const record::Layout OPTION_RECORD{"4(5X, A1)"};

}  // namespace job

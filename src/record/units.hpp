#pragma once
// The streams of a run, one per file and two for the console, each opened
// once and kept for the whole run.

#include "record/in_stream.hpp"
#include "record/out_stream.hpp"

namespace record {

struct Units {
  InStream prx{Role::PRX};
  InStream naq{Role::NAQ};
  InStream con_in{Role::Console, 1 << 12};
  OutStream elm{Role::ELM, 1 << 18};
  OutStream ema{Role::EMA, 1 << 18};
  OutStream mae{Role::MAE, 1 << 18};
  OutStream con{Role::Console, 1 << 13};
};

Units& units();

}  // namespace record

#pragma once
// The streams of a run: the console, which belongs to the process and serves
// every job run in it, and the five files of one job, each opened once and
// kept for the whole job.

#include "record/in_stream.hpp"
#include "record/out_stream.hpp"

namespace record {

struct Console {
  InStream in{Role::Console, 1 << 12};
  OutStream out{Role::Console, 1 << 13};
};

struct JobFiles {
  InStream prx{Role::PRX};
  InStream naq{Role::NAQ};
  OutStream elm{Role::ELM, 1 << 18};
  OutStream ema{Role::EMA, 1 << 18};
  OutStream mae{Role::MAE, 1 << 18};
};

}  // namespace record

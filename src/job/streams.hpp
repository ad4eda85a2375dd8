#pragma once
// The five files of one job, each opened once and kept for the whole job.

#include "record/in_stream.hpp"
#include "record/out_stream.hpp"

namespace job {

struct JobStreams {
  record::InStream prx{record::Role::PRX};
  record::InStream naq{record::Role::NAQ};
  record::OutStream elm{record::Role::ELM, 1 << 18};
  record::OutStream ema{record::Role::EMA, 1 << 18};
  record::OutStream mae{record::Role::MAE, 1 << 18};
};

}  // namespace job

#pragma once
// The console belongs to the process and serves every job run in it: the
// dialogue reads its answers there and each job writes its progress there.

#include "record/in_stream.hpp"
#include "record/out_stream.hpp"

namespace app {

struct Console {
  record::InStream in{record::Role::Console, 1 << 12};
  record::OutStream out{record::Role::Console, 1 << 13};
};

}  // namespace app

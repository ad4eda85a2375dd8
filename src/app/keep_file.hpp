#pragma once
// The keep file of --keep: a proposed network, one location number or name
// a line, read once before the jobs run and resolved against each job's
// last block when that job ends (sites/keep_list.hpp).

#include <string>

#include "sites/decision.hpp"

namespace app {

// Reads the lines of `name` into `keep`: the bytes of each line as they
// stand, a UTF-8 byte-order mark at the start skipped (LF or CR LF ends a
// line; the CR goes when the line is resolved). Returns the line that tells
// why the file cannot be read, "proxscreen: NAME: cannot open: REASON", or
// an empty text.
std::string read_keep_file(const std::string& name, sites::KeepRequest& keep);

}  // namespace app

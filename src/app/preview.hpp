#pragma once
// What the web page shows of a job before it runs: its title, its options in
// words and its dimensions, read from the heads of the two input files as the
// job reads them.

#include <string>

namespace app {

// One JSON object: {"title", "letters", "options": [averages, transform,
// measure], "prx": [years, locations, genotypes], "naq": [the same],
// "sequence": [first, last]}, or {"error": message} when a head cannot be
// read (the message the job would give). Text is passed on byte for byte,
// with quotes, backslashes and control characters escaped.
std::string preview_json(const std::string& prx_name, const std::string& naq_name);

}  // namespace app

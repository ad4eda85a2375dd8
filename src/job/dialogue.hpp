#pragma once
// The file dialogue: default names derived from a job name, or the five
// names asked one by one.

#include <array>
#include <string>
#include <string_view>

#include "record/units.hpp"

namespace job {

// PRX, NAQ, ELM, EMA, MAE, each without its trailing blanks.
using FileNames = std::array<std::string, 5>;

// The five names derived from a 50-character job name (shorter is padded).
FileNames default_names(std::string_view job_name);

// Runs the dialogue on the console.
FileNames dialogue(record::Console& console);

}  // namespace job

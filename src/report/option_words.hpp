#pragma once
// The options of a job in words, as the report's heading and the web page's
// preview of a job state them.

#include <string_view>

#include "matrices/options.hpp"

namespace report {

// How the sums are averaged, whether z values are turned back into
// correlations, and what the values are.
struct OptionWords {
  std::string_view averages, transform, measure;
};
OptionWords option_words(const matrices::Options& options);

}  // namespace report

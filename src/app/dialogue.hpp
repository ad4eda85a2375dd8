#pragma once
// The file dialogue: default names derived from a job name, or the five
// names asked one by one.

#include <array>
#include <string>
#include <string_view>

#include "app/console.hpp"

namespace app {

// PRX, NAQ, ELM, EMA, MAE, each without its trailing blanks.
using FileNames = std::array<std::string, 5>;

// The five names derived from a 50-character job name (shorter is padded).
FileNames default_names(std::string_view job_name);

// The base name of the added outputs (tables, report) on the default-names
// path: the job name, its first 50 characters less trailing blanks.
std::string base_of_job_name(std::string_view job_name);
// On the named-files path: the ELM file's name without its extension.
std::string base_of_elm_name(std::string_view elm_name);

// Names typed longer than the 50 characters a name keeps, each as typed (its
// first 256 characters); empty where nothing was cut. The job name on the
// default-names path, the five names on the named-files path.
struct CutNames {
  std::string job;
  std::array<std::string, 5> files;
};

// Runs the dialogue on the console; `base`, when given, receives the base
// name of the added outputs for the path the user took, and `cut` the names
// that were cut.
FileNames dialogue(app::Console& console, std::string* base = nullptr, CutNames* cut = nullptr);

}  // namespace app

#pragma once
// The command line: `proxscreen [OPTIONS] [JOB ...]`. Parsing is pure: it
// looks at the arguments only, touches no file and writes nothing, so that the
// entry decides what to print and which exit status to give.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "job/workspace.hpp"
#include "record/values.hpp"
#include "sites/block_evidence.hpp"

namespace app {


// One JOB argument.
struct JobArgument {
  std::string given;  // the argument as given, for messages
  std::string name;   // the job name: the argument without a final ".PRX"

  // The job name is longer than a typed name can be; the job runs on its first
  // 50 characters, as the dialogue would, and a message about its files says so.
  bool cut() const { return name.size() > record::kFileNameLength; }
};

struct CommandLine {
  bool help = false;     // -h, --help
  bool version = false;  // --version
  bool quiet = false;    // -q, --quiet: no console records
  bool tables = false;   // --tables: <base>.pairs.csv and <base>.locations.csv
  bool report = false;   // --report: <base>.html
  bool strict = false;   // --strict: a job that warned ends with status 4
  // --workspace auto or DZ,MZ,AZ; --memory-limit SIZE.
  job::WorkspaceSetting workspace;
  // --similar-r T and --similar-sed D: when the tables and the report call
  // a pair similar.
  sites::EvidenceSettings evidence;
  std::string keep_file;  // --keep FILE: a network proposed; empty for none
  std::vector<JobArgument> jobs;  // in the order given; none: the dialogue
};

// Either the command line or what is wrong with it.
struct ParsedCommandLine {
  CommandLine options;
  std::string error;  // one line naming the problem, without "proxscreen: "
  bool ok() const { return error.empty(); }
};

// Reads argv[1] to argv[argc - 1]. Options may stand before, between and after
// the JOB arguments; "--" ends the options, so that a job named "-x" can be run;
// a lone "-" is a job name. --workspace, --memory-limit, --similar-r,
// --similar-sed and --keep take a value, as the next argument or after "=".
// An unknown option, a value given to an option that takes none, a value
// missing or malformed, an empty JOB argument, or --keep without --tables or
// --report (which show the network it proposes) is an error, and the first
// one found is the one named.
ParsedCommandLine parse_command_line(int argc, const char* const* argv);

// The text of --help and of --version, each ending in a line end.
std::string_view help_text();
std::string version_text();

// The one line of a wrong command line on standard error: the problem and
// the pointer to --help, "proxscreen: PROBLEM. Try 'proxscreen --help'.".
std::string command_line_error_text(std::string_view error);

}  // namespace app

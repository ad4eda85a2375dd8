#pragma once
// The command `proxscreen prepare [OPTIONS] TABLE JOB`: a table of trial
// results into a job, JOB.PRX, JOB.NAQ and JOB.names.csv, ready for
// `proxscreen --tables --report JOB`. Parsing is pure, as the screening's
// command line is: it touches no file and writes nothing.

#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "prepare/prepare.hpp"

namespace app {

struct PrepareCommand {
  bool help = false;         // -h, --help
  std::string job;           // the job's name: JOB without a final ".PRX"
  prepare::Settings settings;
};

// Either the command or what is wrong with it.
struct ParsedPrepare {
  PrepareCommand command;
  std::string error;  // one line naming the problem, without "proxscreen: "
  bool ok() const { return error.empty(); }
};

// Reads the arguments after "prepare". Options may stand before, between
// and after TABLE and JOB; those with a value take it as the next argument
// or after "="; "--" ends the options.
ParsedPrepare parse_prepare(std::span<const std::string> args);

// The text of `proxscreen prepare --help`, ending in a line end.
std::string_view prepare_help_text();

// The one line a prepare ends with: the files, what went into them, and
// the command that screens them.
std::string summary_line(const PrepareCommand& command, const prepare::Summary& summary);

// Runs the command on the arguments after "prepare": the summary line to
// `out`, messages to `err`. Returns the exit status: 0 done, 1 a fatal
// error, 2 a wrong command line (a column that must be named among them).
int run_prepare(std::span<const std::string> args, std::FILE* out, std::FILE* err);

}  // namespace app

// The command line: options, JOB arguments, the errors of a wrong command
// line, and the help and version texts.

#include "app/command_line.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using app::parse_command_line;
using app::ParsedCommandLine;

ParsedCommandLine parse(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"proxscreen"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return parse_command_line(static_cast<int>(argv.size() - 1), argv.data());
}

// A job argument as given and the job name it yields.
struct Job {
  std::string given;
  std::string name;
};

struct Flags {
  bool help = false, version = false, quiet = false, tables = false, report = false;
};

TEST(CommandLine, AcceptedCommandLines) {
  const std::string name50(50, 'j');
  const std::string name51(51, 'j');
  struct Case {
    const char* what;
    std::vector<std::string> args;
    Flags flags;
    std::vector<Job> jobs;
  };
  const Case cases[] = {
      {"no arguments: the dialogue", {}, {}, {}},
      {"one job", {"trial"}, {}, {{"trial", "trial"}}},
      {"jobs in the order given", {"b", "a", "b"}, {}, {{"b", "b"}, {"a", "a"}, {"b", "b"}}},
      {"a final .PRX is removed", {"trials/north.PRX", "south.PRX"}, {},
       {{"trials/north.PRX", "trials/north"}, {"south.PRX", "south"}}},
      {"only the upper-case extension", {"north.prx", "north.Prx"}, {},
       {{"north.prx", "north.prx"}, {"north.Prx", "north.Prx"}}},
      {"only one extension", {"north.PRX.PRX"}, {}, {{"north.PRX.PRX", "north.PRX"}}},
      {"an extension inside the name stays", {"north.PRX.old"}, {}, {{"north.PRX.old", "north.PRX.old"}}},
      // The default names of a blank job name are .PRX and so on: the file
      // named by the argument.
      {"a file named .PRX", {".PRX", "dir/.PRX"}, {}, {{".PRX", ""}, {"dir/.PRX", "dir/"}}},
      {"blanks are part of the name", {" trial "}, {}, {{" trial ", " trial "}}},
      {"-q", {"-q", "trial"}, {.quiet = true}, {{"trial", "trial"}}},
      {"--quiet after the job", {"trial", "--quiet"}, {.quiet = true}, {{"trial", "trial"}}},
      {"--tables and --report between jobs", {"a", "--tables", "b", "--report"},
       {.tables = true, .report = true}, {{"a", "a"}, {"b", "b"}}},
      {"an option given twice", {"-q", "--quiet", "-q"}, {.quiet = true}, {}},
      {"-h", {"-h"}, {.help = true}, {}},
      {"--help with a job", {"trial", "--help"}, {.help = true}, {{"trial", "trial"}}},
      {"--version", {"--version"}, {.version = true}, {}},
      {"grouped short options", {"-qh"}, {.help = true, .quiet = true}, {}},
      {"-- ends the options", {"--", "-x", "--help", "--"}, {},
       {{"-x", "-x"}, {"--help", "--help"}, {"--", "--"}}},
      {"options before --", {"-q", "--", "-q"}, {.quiet = true}, {{"-q", "-q"}}},
      {"a lone dash is a job", {"-"}, {}, {{"-", "-"}}},
      {"a job name of 50 characters", {name50 + ".PRX"}, {}, {{name50 + ".PRX", name50}}},
      {"a job name of 51 characters", {name51}, {}, {{name51, name51}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ParsedCommandLine p = parse(c.args);
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_EQ(p.options.help, c.flags.help);
    EXPECT_EQ(p.options.version, c.flags.version);
    EXPECT_EQ(p.options.quiet, c.flags.quiet);
    EXPECT_EQ(p.options.tables, c.flags.tables);
    EXPECT_EQ(p.options.report, c.flags.report);
    ASSERT_EQ(p.options.jobs.size(), c.jobs.size());
    for (std::size_t k = 0; k < c.jobs.size(); ++k) {
      EXPECT_EQ(p.options.jobs[k].given, c.jobs[k].given);
      EXPECT_EQ(p.options.jobs[k].name, c.jobs[k].name);
    }
  }
}

// A job name longer than a typed one runs on its first 50 characters; the
// cut is known so that a cannot-open message can say so.
TEST(CommandLine, JobNameCut) {
  struct Case {
    std::string arg;
    bool cut;
  };
  const Case cases[] = {
      {"trial", false},
      {std::string(50, 'a'), false},
      {std::string(51, 'a'), true},
      {std::string(50, 'a') + ".PRX", false},  // 54 given, 50 after the extension
      {std::string(47, 'a') + ".PRX.PRX", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arg);
    const ParsedCommandLine p = parse({c.arg});
    ASSERT_TRUE(p.ok()) << p.error;
    ASSERT_EQ(p.options.jobs.size(), 1u);
    EXPECT_EQ(p.options.jobs[0].cut(), c.cut);
  }
}

TEST(CommandLine, WrongCommandLines) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  };
  const Case cases[] = {
      {{"-x"}, "unknown option '-x'"},
      {{"--frobnicate"}, "unknown option '--frobnicate'"},
      {{"trial", "-x"}, "unknown option '-x'"},
      {{"-qx"}, "unknown option '-x' in '-qx'"},
      // No abbreviations and no other spellings of the long options.
      {{"--tab"}, "unknown option '--tab'"},
      {{"--Help"}, "unknown option '--Help'"},
      {{"-help"}, "unknown option '-e' in '-help'"},
      {{"--quiet=yes"}, "option '--quiet' takes no value"},
      {{"--tables="}, "option '--tables' takes no value"},
      {{"--frobnicate=1"}, "unknown option '--frobnicate'"},
      {{""}, "empty JOB argument (argument 1)"},
      {{"a", ""}, "empty JOB argument (argument 2)"},
      {{"--", ""}, "empty JOB argument (argument 2)"},
      // The first fault is the one named, whatever follows.
      {{"--help", "-x"}, "unknown option '-x'"},
      {{"-y", "-x"}, "unknown option '-y'"},
      // An argument with a line end stays on one line.
      {{"-\n"}, "unknown option '-\\x0A'"},
      {{"--a\tb"}, "unknown option '--a\\x09b'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ParsedCommandLine p = parse(c.args);
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.error, c.error);
  }
}

// --workspace auto or DZ,MZ,AZ, and --memory-limit SIZE: the value as the
// next argument or after "=", the later option of each kind counting.
TEST(CommandLine, WorkspaceAndMemoryLimit) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  struct Case {
    std::vector<std::string> args;
    bool sized;
    matrices::Capacities caps;
    std::int64_t limit;
    std::size_t jobs;
  };
  const matrices::Capacities present{300000, 1, 700000, 1500};
  const Case cases[] = {
      {{}, false, present, 0, 0},
      {{"--workspace", "auto", "trial"}, true, present, 0, 1},
      {{"trial", "--workspace=auto"}, true, present, 0, 1},
      {{"--workspace", "1,2,3"}, false, {1, 1, 2, 3}, 0, 0},
      {{"--workspace=0,0,0"}, false, {0, 1, 0, 0}, 0, 0},
      {{"--workspace", "9223372036854775807,700000,007"}, false, {kMost, 1, 700000, 7}, 0, 0},
      {{"--workspace", "auto", "--workspace", "10,20,30"}, false, {10, 1, 20, 30}, 0, 0},
      {{"--workspace", "10,20,30", "--workspace", "auto"}, true, present, 0, 0},
      // A value that looks like an option or a job is the option's value.
      {{"--memory-limit", "1", "--workspace", "auto"}, true, present, 1, 0},
      {{"--memory-limit=1536"}, false, present, 1536, 0},
      {{"--memory-limit", "2K"}, false, present, 2048, 0},
      {{"--memory-limit", "3M"}, false, present, 3 << 20, 0},
      {{"--memory-limit", "24G"}, false, present, std::int64_t{24} << 30, 0},
      {{"--memory-limit", "8388607T"}, false, present, std::int64_t{8388607} << 40, 0},
      {{"--memory-limit", "9223372036854775807"}, false, present, kMost, 0},
      {{"--memory-limit", "1G", "--memory-limit", "5"}, false, present, 5, 0},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + ' ';
    SCOPED_TRACE(shown);
    const ParsedCommandLine p = parse(c.args);
    ASSERT_TRUE(p.ok()) << p.error;
    const job::WorkspaceSetting& w = p.options.workspace;
    EXPECT_EQ(w.sized_to_job, c.sized);
    EXPECT_EQ(w.capacities.dz, c.caps.dz);
    EXPECT_EQ(w.capacities.z, c.caps.z);
    EXPECT_EQ(w.capacities.mz, c.caps.mz);
    EXPECT_EQ(w.capacities.az, c.caps.az);
    EXPECT_EQ(w.memory_limit, c.limit);
    EXPECT_EQ(p.options.jobs.size(), c.jobs);
  }

  // Malformed values are a wrong command line.
  const std::string workspace = "option '--workspace' takes 'auto' or three whole numbers DZ,MZ,AZ, not ";
  const std::string memory =
      "option '--memory-limit' takes a whole number of bytes above 0, with K, M, G or T after it for KiB to TiB, "
      "not ";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } wrong[] = {
      {{"--workspace"}, "option '--workspace' needs a value"},
      {{"trial", "--workspace"}, "option '--workspace' needs a value"},
      {{"--workspace", "5"}, workspace + "'5'"},
      {{"--workspace", "x,y,z"}, workspace + "'x,y,z'"},
      {{"--workspace", "-1,2,3"}, workspace + "'-1,2,3'"},
      {{"--workspace=1,-2,3"}, workspace + "'1,-2,3'"},
      {{"--workspace", "+1,2,3"}, workspace + "'+1,2,3'"},
      {{"--workspace", "1,2"}, workspace + "'1,2'"},
      {{"--workspace", "1,2,3,4"}, workspace + "'1,2,3,4'"},
      {{"--workspace", "1,,3"}, workspace + "'1,,3'"},
      {{"--workspace", "1, 2, 3"}, workspace + "'1, 2, 3'"},
      {{"--workspace", "1.5,2,3"}, workspace + "'1.5,2,3'"},
      {{"--workspace", "AUTO"}, workspace + "'AUTO'"},
      {{"--workspace="}, workspace + "''"},
      {{"--workspace", "9223372036854775808,1,1"}, workspace + "'9223372036854775808,1,1'"},
      {{"--memory-limit"}, "option '--memory-limit' needs a value"},
      {{"--memory-limit", "0"}, memory + "'0'"},
      {{"--memory-limit", "-1"}, memory + "'-1'"},
      {{"--memory-limit", "1.5G"}, memory + "'1.5G'"},
      {{"--memory-limit", "1g"}, memory + "'1g'"},
      {{"--memory-limit", "G"}, memory + "'G'"},
      {{"--memory-limit", "1GB"}, memory + "'1GB'"},
      {{"--memory-limit", "8388608T"}, memory + "'8388608T'"},
  };
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.error);
    const ParsedCommandLine p = parse(c.args);
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.error, c.error);
  }
}

// --similar-r T, --similar-sed D and --keep FILE: the value as the next
// argument or after "=", the later one of each kind counting.
TEST(CommandLine, EvidenceThresholdsAndKeepFile) {
  struct Case {
    std::vector<std::string> args;
    double similar_r;
    std::optional<double> similar_sed;
    std::string keep;
  };
  const Case cases[] = {
      {{}, 0.8, std::nullopt, ""},
      {{"--similar-r", "0.9"}, 0.9, std::nullopt, ""},
      {{"--similar-r=-1"}, -1, std::nullopt, ""},
      {{"--similar-r", "1", "--similar-r", ".75"}, 0.75, std::nullopt, ""},
      {{"--similar-r", "5e-1"}, 0.5, std::nullopt, ""},
      {{"--similar-sed", "0"}, 0.8, 0.0, ""},
      {{"--similar-sed=0.25", "--similar-r", "0.7"}, 0.7, 0.25, ""},
      {{"--tables", "--keep", "kept.txt"}, 0.8, std::nullopt, "kept.txt"},
      {{"--keep=-x", "--report"}, 0.8, std::nullopt, "-x"},
      {{"--keep", "a", "--tables", "--keep", "b"}, 0.8, std::nullopt, "b"},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + ' ';
    SCOPED_TRACE(shown);
    const ParsedCommandLine p = parse(c.args);
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_EQ(p.options.evidence.similar_r, c.similar_r);
    EXPECT_EQ(p.options.evidence.similar_sed, c.similar_sed);
    EXPECT_EQ(p.options.keep_file, c.keep);
    EXPECT_TRUE(p.options.jobs.empty());
  }
  const std::string r = "option '--similar-r' takes a correlation from -1 to 1, not ";
  const std::string sed = "option '--similar-sed' takes an SED of 0 or more, not ";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } wrong[] = {
      {{"--similar-r"}, "option '--similar-r' needs a value"},
      {{"--similar-r", "1.01"}, r + "'1.01'"},
      {{"--similar-r", "-1.5"}, r + "'-1.5'"},
      {{"--similar-r", "0,8"}, r + "'0,8'"},
      {{"--similar-r", "8D-1"}, r + "'8D-1'"},
      {{"--similar-r", "nan"}, r + "'nan'"},
      {{"--similar-r="}, r + "''"},
      {{"--similar-sed", "-0.1"}, sed + "'-0.1'"},
      {{"--similar-sed", "inf"}, sed + "'inf'"},
      {{"--similar-sed", "1e999"}, sed + "'1e999'"},
      {{"--keep"}, "option '--keep' needs a value"},
      {{"--keep=", "--tables"}, "option '--keep' needs the name of a file"},
      {{"--keep", "kept.txt", "trial"},
       "option '--keep' needs '--tables' or '--report', which show the network it proposes"},
  };
  for (const auto& c : wrong) {
    SCOPED_TRACE(c.error);
    const ParsedCommandLine p = parse(c.args);
    EXPECT_FALSE(p.ok());
    EXPECT_EQ(p.error, c.error);
  }
}

TEST(CommandLine, ErrorTextIsTheProblemAndThePointerToHelp) {
  // One line: the problem, then the pointer to --help.
  EXPECT_EQ(app::command_line_error_text("unknown option '-x'"),
            "proxscreen: unknown option '-x'. Try 'proxscreen --help'.\n");
}

// Every option the parser takes is documented in --help, and the help names
// the exit statuses and what is removed from a JOB argument.
TEST(CommandLine, HelpDocumentsEverythingAccepted) {
  const std::string help(app::help_text());
  const char* const documented[] = {
      "Usage: proxscreen [OPTIONS] [JOB ...]", "-q, --quiet", "--tables", "--report", "-h, --help",
      "--version", "<base>.pairs.csv", "<base>.locations.csv", "<base>.similar.csv", "<base>.drop-order.csv",
      "<base>.keep.csv", "<base>.html", "\".PRX\"",
      "50 characters", "  0  every job ran to its end", "  1  a fatal error", "  2  a wrong command line",
      "  3  a job refused", "warning", "  --  "};
  for (const char* d : documented) EXPECT_NE(help.find(d), std::string::npos) << d;
  // Every option that parses is spelled in the help text.
  for (const char* opt : {"-q", "--quiet", "--tables", "--report", "-h", "--help", "--version",
                          "--workspace=auto", "--workspace=1,2,3", "--memory-limit=1G", "--similar-r=0.9",
                          "--similar-sed=1", "--tables --keep=k"}) {
    SCOPED_TRACE(opt);
    std::vector<std::string> args;
    std::istringstream words(opt);
    for (std::string w; words >> w;) args.push_back(w);
    EXPECT_TRUE(parse(args).ok());
    EXPECT_NE(help.find(args.back().substr(0, args.back().find('='))), std::string::npos);
  }
  // Fits a terminal of 80 columns.
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  ASSERT_FALSE(help.empty());
  EXPECT_EQ(help.back(), '\n');
}

TEST(CommandLine, VersionAndLicence) {
  const std::string v = app::version_text();
  EXPECT_EQ(v.substr(0, v.find('\n')), std::string("proxscreen ") + PROXSCREEN_VERSION);
  EXPECT_NE(v.find("\nLicense MIT: "), std::string::npos) << v;
  EXPECT_NE(v.find("Copyright (c) 2026 The proxscreen developers"), std::string::npos) << v;
  EXPECT_EQ(v.back(), '\n');
}

}  // namespace

#include "job/entry.hpp"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "job/dialogue.hpp"
#include "job/job.hpp"
#include "record/units.hpp"
#include "system/system.hpp"

namespace job {

namespace {

constexpr const char* kUsage =
    "Usage: proxscreen\n"
    "\n"
    "Screens the locations of a multi-year, multi-location trial, year by year.\n"
    "It takes no arguments; on the console it asks whether default file names\n"
    "are wanted (Y or N). With Y it asks for a job name and uses <job>.PRX,\n"
    "<job>.NAQ, <job>.ELM, <job>.EMA and <job>.MAE; otherwise it asks for the\n"
    "five names one by one.\n"
    "\n"
    "Reads:  PRX  dimensions, options and the yearly cumulative proximity matrices\n"
    "        NAQ  job title and the names of years, locations and genotypes\n"
    "Writes: ELM  listing of everything the job did\n"
    "        EMA  each year's reduced proximity matrix\n"
    "        MAE  each year's screened matrices at full size\n"
    "\n"
    "  --help     show this text\n"
    "  --version  show the version\n";

int run_utf8(int argc, char** argv) {
  AddedOutputs added;
  for (int a = 1; a < argc; ++a) {
    if (std::strcmp(argv[a], "--help") == 0) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (std::strcmp(argv[a], "--version") == 0) {
      std::fputs("proxscreen " PROXSCREEN_VERSION "\n", stdout);
      return 0;
    }
    if (std::strcmp(argv[a], "--tables") == 0) {
      added.tables = true;
      continue;
    }
    if (std::strcmp(argv[a], "--report") == 0) {
      added.report = true;
      continue;
    }
    std::fprintf(stderr, "proxscreen: takes no arguments (unknown \"%s\")\n\n%s", argv[a], kUsage);
    return 1;
  }
  record::Console console;
  console.out.attach(1, "standard output", false);
  console.out.set_flush_each_statement(true);
  console.in.attach(0, "standard input", false);
  try {
    Job job(console);
    const FileNames names = dialogue(console, &added.base);
    // A refused job has said why on the console and in the ELM listing; it
    // ends like a completed one.
    job.run(names, added);
    console.out.flush();
  } catch (const record::RecordError& e) {
    console.out.close_quietly();
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  } catch (const std::exception& e) {
    console.out.close_quietly();
    std::fprintf(stderr, "proxscreen: internal error: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace

int run(int argc, char** argv) {
  // Before the first byte: every byte as written, and a console that goes
  // away is a failed write, not a silent death.
  sys::setup_console();
  // File names on the command line as UTF-8 on every system.
  std::vector<std::string> args = sys::arguments(argc, argv);
  std::vector<char*> utf8_argv;
  for (std::string& a : args) utf8_argv.push_back(a.data());
  utf8_argv.push_back(nullptr);
  const int status = run_utf8(static_cast<int>(args.size()), utf8_argv.data());
  // Started by a double-click, the console window closes with the program:
  // the last messages stay until the user has read them.
  if (sys::started_alone()) sys::wait_for_enter("\r\n Press Enter to close this window. ");
  return status;
}

}  // namespace job

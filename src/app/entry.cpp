#include "app/entry.hpp"

#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.hpp"
#include "app/dialogue.hpp"
#include "app/files.hpp"
#include "app/job.hpp"
#include "app/keep_file.hpp"
#include "app/prepare_command.hpp"
#include "app/console.hpp"
#include "record/interrupted.hpp"
#include "system/system.hpp"

namespace app {

namespace {

// The exit statuses.
constexpr int kDone = 0;
constexpr int kFatal = 1;
constexpr int kWrongCommandLine = 2;
constexpr int kRefused = 3;
constexpr int kWarned = 4;  // with --strict, or when a warning could not be written
// An interrupt ends the run with 128 and the signal's number, as a shell
// shows a program ended by that signal: 130 for Ctrl+C.
constexpr int kInterruptedBase = 128;

void to_stderr(std::string_view text) { std::fwrite(text.data(), 1, text.size(), sys::error_stream()); }

void line_to_stderr(std::string line) {
  line += '\n';
  to_stderr(line);
}

// How the jobs of a run ended: an interrupt ends the run, and outweighs a
// fatal error, which outweighs a keep file that names no retained location,
// which outweighs a refusal, which outweighs a warning (counted only with
// --strict, or when its line was lost: a run must never look clean when a
// warning of it could not be read).
struct Tally {
  bool strict = false;
  bool fatal = false;
  bool keep_unresolved = false;
  bool refused = false;
  bool warned = false;
  bool warning_lost = false;
  int interrupt = 0;  // the signal that stopped the run
  int status() const {
    if (interrupt != 0) return kInterruptedBase + interrupt;
    if (fatal) return kFatal;
    if (keep_unresolved) return kWrongCommandLine;
    if (refused) return kRefused;
    return (strict && warned) || warning_lost ? kWarned : kDone;
  }
};

// The line for an interrupt: the job it stopped (none in the dialogue,
// before there is one) and what the job adds about its outputs.
std::string interrupted_line(std::string_view job, const record::Interrupted& e) {
  std::string line = "proxscreen: ";
  if (!job.empty()) line += record::escape_controls(job) + ": ";
  return line + "interrupted" + e.note();
}

// A JOB argument ending in another spelling of the extension, "trial.prx":
// its job name keeps the extension, and the files it names are not those
// the user meant. The job's name as the user likely meant it; empty otherwise.
std::string_view job_without_extension(std::string_view given) {
  constexpr std::string_view kExtension = ".PRX";
  if (given.size() <= kExtension.size()) return {};
  const std::string_view ext = given.substr(given.size() - kExtension.size());
  if (ext == kExtension) return {};
  for (std::size_t k = 0; k < ext.size(); ++k) {
    const char c = ext[k] >= 'a' && ext[k] <= 'z' ? static_cast<char>(ext[k] - 'a' + 'A') : ext[k];
    if (c != kExtension[k]) return {};
  }
  return given.substr(0, given.size() - kExtension.size());
}

// The index of a file's role among the five names, or -1.
int role_index(record::Role role) {
  switch (role) {
    case record::Role::PRX: return 0;
    case record::Role::NAQ: return 1;
    case record::Role::ELM: return 2;
    case record::Role::EMA: return 3;
    case record::Role::MAE: return 4;
    default: return -1;
  }
}

// One job of the run, as the user asked for it.
struct JobRequest {
  FileNames names;
  const AddedOutputs& added;
  const job::WorkspaceSetting& setting;
  // The names that were cut to 50 characters, as the user gave them.
  CutNames cut;
  // The JOB argument as given, empty from the dialogue.
  std::string_view given;
};

// What a file that cannot be opened adds to its message: the file name
// shown is made from a cut name, which the user never typed, so the whole
// name as given says where it came from; a job named with its extension is
// told how to name it.
std::string cannot_open_detail(const record::RecordError& e, const JobRequest& request) {
  std::string detail;
  const int f = role_index(e.role());
  const CutNames& cut = request.cut;
  if (!cut.job.empty()) {
    detail += "; the job name was cut to its first " + std::to_string(record::kFileNameLength) +
              " characters, from \"" + record::escape_controls(cut.job) + '"';
  } else if (f >= 0 && !cut.files[static_cast<std::size_t>(f)].empty()) {
    detail += "; the name was cut to its first " + std::to_string(record::kFileNameLength) + " characters, from \"" +
              record::escape_controls(cut.files[static_cast<std::size_t>(f)]) + '"';
  }
  const std::string_view meant = job_without_extension(request.given);
  if (e.role() == record::Role::PRX && !meant.empty()) {
    const std::string job = record::escape_controls(meant);
    detail += "; name the job without its extension: proxscreen " + job + " reads " + job + ".PRX and " + job + ".NAQ";
  }
  return detail;
}

// Runs one job with fresh state and says on standard error how it ended
// when it did not run to its end.
void run_one(Console& console, const JobRequest& request, Tally& tally) {
  try {
    // An interrupt between two jobs stops the run before the next empties
    // its files.
    record::stop_if_interrupted();
    Job job(console, {}, sys::error_stream());
    const Outcome outcome = job.run(request.names, request.added, request.setting);
    console.out.flush();
    if (outcome.warnings > 0) tally.warned = true;
    if (outcome.warnings_lost) tally.warning_lost = true;
    // A refused job has said why on the console and in the ELM listing;
    // the numbers go to standard error.
    if (!outcome.completed()) {
      tally.refused = true;
      line_to_stderr(outcome.refusal->line);
    }
  } catch (const record::Interrupted& e) {
    tally.interrupt = e.signal();
    line_to_stderr(interrupted_line(request.added.base, e));
  } catch (const OutputInUse& e) {
    tally.refused = true;
    line_to_stderr(e.what());
  } catch (const record::RecordError& e) {
    tally.fatal = true;
    std::string message = e.what();
    if (e.fault() == record::Fault::CannotOpen) message += cannot_open_detail(e, request);
    line_to_stderr(std::move(message));
  } catch (const sites::KeepListError& e) {
    // The job ran to its end, but the network proposed is not one of its
    // last block: its tables and report were discarded.
    tally.keep_unresolved = true;
    line_to_stderr(e.what());
  } catch (const std::bad_alloc&) {
    // The workspace is tested and allocated before the job starts; this is
    // memory asked for later (by an added output, or in a browser's page
    // that gives no more), and the job stops where it was, its files holding
    // the records written before.
    tally.fatal = true;
    line_to_stderr("proxscreen: out of memory: the job needs more memory than the system gives the program; "
                   "its files hold the records written before");
  } catch (const std::exception& e) {
    tally.fatal = true;
    line_to_stderr(std::string("proxscreen: internal error: ") + e.what());
  }
}

// The whole run on arguments in UTF-8.
int run_utf8(int argc, const char* const* argv) {
  // `proxscreen prepare ...` turns a table of trial results into a job;
  // `proxscreen -- prepare` still runs the job named prepare.
  if (argc > 1 && std::string_view(argv[1]) == "prepare") {
    const std::vector<std::string> rest(argv + 2, argv + argc);
    return app::run_prepare(rest, stdout, sys::error_stream());
  }
  const ParsedCommandLine parsed = parse_command_line(argc, argv);
  if (!parsed.ok()) {
    to_stderr(command_line_error_text(parsed.error));
    return kWrongCommandLine;
  }
  const CommandLine& cl = parsed.options;
  if (cl.help) {
    std::fwrite(help_text().data(), 1, help_text().size(), stdout);
    return std::fflush(stdout) == 0 ? kDone : kFatal;
  }
  if (cl.version) {
    const std::string v = version_text();
    std::fwrite(v.data(), 1, v.size(), stdout);
    return std::fflush(stdout) == 0 ? kDone : kFatal;
  }

  // From here on Ctrl+C and the signals to end stop the job at its next
  // read or write, which then cleans up as after a fatal error.
  sys::catch_interrupts();
  Console console;
  console.out.attach(1, "standard output", false);
  console.out.set_flush_each_statement(true);
  console.in.attach(0, "standard input", false);

  AddedOutputs added;
  added.tables = cl.tables;
  added.report = cl.report;
  added.evidence = cl.evidence;
  if (!cl.keep_file.empty()) {
    sites::KeepRequest keep;
    if (const std::string unread = read_keep_file(cl.keep_file, keep); !unread.empty()) {
      line_to_stderr(unread);
      return kWrongCommandLine;
    }
    added.keep = std::move(keep);
  }
  Tally tally;
  tally.strict = cl.strict;
  if (cl.jobs.empty()) {
    FileNames names;
    CutNames cut;
    try {
      names = dialogue(console, &added.base, &cut);
    } catch (const record::RecordError& e) {
      console.out.close_quietly();
      line_to_stderr(e.what());
      return kFatal;
    } catch (const record::Interrupted& e) {
      console.out.close_quietly();
      line_to_stderr(interrupted_line({}, e));
      return kInterruptedBase + e.signal();
    }
    if (cl.quiet) console.out.discard();
    run_one(console, {names, added, cl.workspace, cut, {}}, tally);
  } else {
    if (cl.quiet) console.out.discard();
    // Each job as if Y and its name had been typed.
    for (const JobArgument& job : cl.jobs) {
      if (tally.interrupt != 0) break;
      added.base = base_of_job_name(job.name);
      CutNames cut;
      if (job.cut()) cut.job = job.given;
      run_one(console, {default_names(job.name), added, cl.workspace, cut, job.given}, tally);
    }
  }
  console.out.close_quietly();
  return tally.status();
}

}  // namespace

int run(int argc, char** argv) {
  // Before the first byte: every byte as written, and a console that goes
  // away (or a file grown past its size limit) is a failed write, not a
  // silent death.
  sys::setup_console();
  // File names on the command line as UTF-8 on every system.
  const std::vector<std::string> args = sys::arguments(argc, argv);
  std::vector<const char*> argp;
  argp.reserve(args.size());
  for (const std::string& a : args) argp.push_back(a.c_str());
  const int status = run_utf8(static_cast<int>(argp.size()), argp.data());
  // Started by a double-click, the console window closes with the program:
  // the last messages stay until the user has read them, unless the user
  // interrupted the run or closed the window.
  if (sys::started_alone() && sys::interrupt_signal() == 0) {
    sys::wait_for_enter("\r\n Press Enter to close this window. ");
  }
  return status;
}

}  // namespace app

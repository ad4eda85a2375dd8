#include "app/command_line.hpp"

#include <charconv>
#include <cmath>
#include <limits>

#include "record/numbers.hpp"
#include "record/record_error.hpp"

namespace app {

namespace {

constexpr std::string_view kHelp =
    "Usage: proxscreen [OPTIONS] [JOB ...]\n"
    "       proxscreen prepare [OPTIONS] TABLE JOB\n"
    "\n"
    "Screens the locations of a multi-year, multi-location trial, year by year:\n"
    "averages the cumulative proximity matrices of the PRX file, optionally\n"
    "transforms them, drops the locations without comparisons, eliminates the\n"
    "locations that leave empty cells and writes the screened matrices.\n"
    "\n"
    "With no JOB the dialogue runs on the console. It asks whether default file\n"
    "names are wanted (Y or N). With Y it asks for a job name and uses <job>.PRX,\n"
    "<job>.NAQ, <job>.ELM, <job>.EMA and <job>.MAE; otherwise it asks for the five\n"
    "names one by one, in this order.\n"
    "\n"
    "With JOB arguments there is no dialogue: each JOB runs as if Y and that job\n"
    "name had been typed, one after another, each on its own. A final \".PRX\"\n"
    "(exactly so, upper case) is removed, so 'proxscreen trials/*.PRX' runs every\n"
    "job of a folder. A job name keeps the rules of a typed one: only its first\n"
    "50 characters count, and the extension is cut to fit a file name of 50\n"
    "characters, so a job name of up to 46 characters gets whole extensions.\n"
    "\n"
    "Reads:  <job>.PRX  dimensions, options and each year's cumulative matrices\n"
    "        <job>.NAQ  job title, counts, names of years, locations, genotypes\n"
    "Writes: <job>.ELM  listing of everything the job did\n"
    "        <job>.EMA  each year's reduced proximity matrix and location status\n"
    "        <job>.MAE  each year's screened matrices at full size\n"
    "\n"
    "'proxscreen prepare TABLE JOB' turns a CSV table of trial results (a row for\n"
    "each plot or genotype mean: year, location, genotype, yield) into JOB.PRX,\n"
    "JOB.NAQ and JOB.names.csv; 'proxscreen prepare --help' tells how.\n"
    "\n"
    "Options:\n"
    "  -q, --quiet    leave out the console records of each job; warnings and\n"
    "                 errors still go to standard error\n"
    "      --tables   also write <base>.pairs.csv, <base>.locations.csv,\n"
    "                 <base>.matrix-<block>.csv for each year block,\n"
    "                 <base>.similar.csv and <base>.drop-order.csv\n"
    "      --report   also write <base>.html\n"
    "      --similar-r T\n"
    "                 call a pair of sites similar when its 95 % interval of r\n"
    "                 starts at T or above, it was compared in 2 years or more,\n"
    "                 and r stays at T or above with any one year left out;\n"
    "                 groups merge up to the distance 1 - T (default 0.8)\n"
    "      --similar-sed D\n"
    "                 for a job whose values are SEDs as read: call a pair\n"
    "                 similar when its SED is at most D and it was compared in\n"
    "                 2 years or more; groups merge up to D (no default:\n"
    "                 without it such a job has no similar pairs)\n"
    "      --keep FILE\n"
    "                 a proposed network, one location number or name a line:\n"
    "                 <base>.keep.csv (with --tables) tells what it loses in\n"
    "                 the last block; a line that names no location retained\n"
    "                 there ends the job with status 2\n"
    "      --strict   end with status 4 when a job gave a warning (after writing\n"
    "                 every output as usual)\n"
    "      --workspace auto\n"
    "                 size the workspace to each job: a job too large for the\n"
    "                 present workspace (DZ=300000 Z=1 MZ=700000 AZ=1500) runs\n"
    "      --workspace DZ,MZ,AZ\n"
    "                 test each job against these capacities instead\n"
    "      --memory-limit SIZE\n"
    "                 refuse a job whose workspace needs more than SIZE bytes\n"
    "                 (K, M, G or T after the number: KiB to TiB); the default\n"
    "                 is the machine's available memory\n"
    "  -h, --help     show this text\n"
    "      --version  show the version and the licence\n"
    "  --             end of the options: every later argument is a JOB\n"
    "<base> is the job name, or with names typed one by one the ELM file name\n"
    "without its extension.\n"
    "\n"
    "Exit status:\n"
    "  0  every job ran to its end\n"
    "  1  a fatal error: cannot open, end of file, unreadable value, value out\n"
    "     of range, read or write failed\n"
    "  2  a wrong command line, or a keep file that cannot be read or names\n"
    "     no retained location of the last block in one of its lines\n"
    "  3  a job refused: the workspace is too small for the PRX header or needs\n"
    "     more memory than allowed, a count in the PRX header is negative, or\n"
    "     the NAQ counts differ from it\n"
    "  4  with --strict: every job ran to its end, and one gave a warning\n"
    "After a fatal error or a refusal the next JOB still runs; the status is then\n"
    "1 if any job had a fatal error, else 2 if a keep file named no retained\n"
    "location of a job, else 3 if any job was refused, else 4 if --strict and\n"
    "any job warned, else 0. After a fatal error the job's tables\n"
    "and report are not left behind: they are written under temporary names\n"
    "(<name>.tmp-<process number>) and take their own names when the job ends.\n"
    "\n"
    "Warnings, on standard error only; they change nothing that is computed:\n"
    "  - a PRX or NAQ file that starts with a UTF-8 byte-order mark (skipped)\n"
    "  - an option letter that is likely misread: a lower-case w, z or r (taken\n"
    "    as not W, not Z, not R); S for PRXTYP (only R converts correlations to\n"
    "    SEDs); a letter outside W or U (WEIGHT), R, S or C (PRXTYP), C or S\n"
    "    (SEDTYP), N or Z (CORTYP)\n"
    "  - a proximity written with a decimal comma: 5,419161 reads as the two\n"
    "    values 5 and 419161; numbers take a point\n"
    "  - a matrix row with values left over on its record (a full square matrix)\n"
    "  - a negative comparison count or marginal in a year block\n"
    "  - a correlation outside [-1, 1], an SED below 0 or a value that is not\n"
    "    finite, once a year's matrix is averaged and transformed\n"
    "  - a year, location or genotype name longer than 8 bytes (cut), and two\n"
    "    names of one table that are the same after the cut\n"
    "  - a year whose reduced matrices keep empty cells between retained\n"
    "    locations or leave out filled cells of dropped ones\n"
    "Each is one line 'proxscreen: FILE:RECORD: warning: ...'. A kind is shown\n"
    "once per file and year (a misread letter once per option, a negative count\n"
    "once per matrix of a year); a closing line counts the further cases. The\n"
    "report of a job that warned opens with these lines.\n";

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

JobArgument job_argument(std::string_view arg) {
  JobArgument job{std::string(arg), std::string(arg)};
  // Exactly the extension the default names append: a lower-case ".prx"
  // names a file that the job name plus ".PRX" would not find again.
  if (ends_with(arg, ".PRX")) job.name.resize(arg.size() - 4);
  return job;
}

// The long options that take no value, and where each one goes.
struct LongOption {
  std::string_view name;
  bool CommandLine::*flag;
};
constexpr LongOption kLongOptions[] = {
    {"--help", &CommandLine::help},     {"--version", &CommandLine::version},
    {"--quiet", &CommandLine::quiet},   {"--tables", &CommandLine::tables},
    {"--report", &CommandLine::report}, {"--strict", &CommandLine::strict},
};

// An argument in the one line of a command-line error.
std::string quoted(std::string_view s) {
  std::string q = "'";
  q += record::escape_controls(s);
  q += '\'';
  return q;
}

// A whole number of 0 or more, digits only, that fits 64 bits.
bool whole_number(std::string_view text, std::int64_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// --workspace auto, or the capacities DZ,MZ,AZ as three whole numbers; the
// Z array keeps its one element. An empty text when it is sound, else what
// is wrong with it.
std::string parse_workspace(std::string_view value, CommandLine& cl) {
  job::WorkspaceSetting& setting = cl.workspace;
  if (value == "auto") {
    setting.sized_to_job = true;
    setting.capacities = matrices::present_workspace();
    return {};
  }
  std::int64_t caps[3];
  std::size_t start = 0;
  for (std::size_t k = 0; k < 3; ++k) {
    const std::size_t comma = k < 2 ? value.find(',', start) : value.size();
    if (comma == std::string_view::npos || !whole_number(value.substr(start, comma - start), caps[k]) ||
        (k == 2 && value.find(',', start) != std::string_view::npos)) {
      return "option '--workspace' takes 'auto' or three whole numbers DZ,MZ,AZ, not " + quoted(value);
    }
    start = comma + 1;
  }
  setting.sized_to_job = false;
  setting.capacities = {caps[0], matrices::kCapZ, caps[1], caps[2]};
  return {};
}

// --memory-limit: a whole number of bytes above 0, or of KiB, MiB, GiB or
// TiB with K, M, G or T after it.
std::string parse_memory_limit(std::string_view value, CommandLine& cl) {
  job::WorkspaceSetting& setting = cl.workspace;
  std::string_view digits = value;
  int shift = 0;
  if (!value.empty()) {
    const std::string_view units = "KMGT";
    if (const std::size_t u = units.find(value.back()); u != std::string_view::npos) {
      shift = 10 * static_cast<int>(u + 1);
      digits.remove_suffix(1);
    }
  }
  std::int64_t n = 0;
  if (!whole_number(digits, n) || n == 0 || n > (std::numeric_limits<std::int64_t>::max() >> shift)) {
    return "option '--memory-limit' takes a whole number of bytes above 0, with K, M, G or T after it for KiB "
           "to TiB, not " + quoted(value);
  }
  setting.memory_limit = n << shift;
  return {};
}

// A decimal number with a point, as the PRX file writes its reals (no D
// exponent), that is finite.
bool decimal_number(std::string_view text, double& value) {
  return !text.empty() && text.find_first_of("dD") == std::string_view::npos &&
         record::parse_real(text, value) == record::Conversion::Ok && std::isfinite(value);
}

// --similar-r: the threshold T of a correlation, from -1 to 1.
std::string parse_similar_r(std::string_view value, CommandLine& cl) {
  double t = 0;
  if (!decimal_number(value, t) || t < -1 || t > 1) {
    return "option '--similar-r' takes a correlation from -1 to 1, not " + quoted(value);
  }
  cl.evidence.similar_r = t;
  return {};
}

// --similar-sed: the largest SED D of a similar pair, 0 or more.
std::string parse_similar_sed(std::string_view value, CommandLine& cl) {
  double d = 0;
  if (!decimal_number(value, d) || d < 0) return "option '--similar-sed' takes an SED of 0 or more, not " + quoted(value);
  cl.evidence.similar_sed = d;
  return {};
}

std::string parse_keep(std::string_view value, CommandLine& cl) {
  if (value.empty()) return "option '--keep' needs the name of a file";
  cl.keep_file = std::string(value);
  return {};
}

// The long options that take a value, and what reads it.
struct ValueOption {
  std::string_view name;
  std::string (*parse)(std::string_view value, CommandLine& cl);
};
constexpr ValueOption kValueOptions[] = {
    {"--workspace", parse_workspace},    {"--memory-limit", parse_memory_limit},
    {"--similar-r", parse_similar_r},    {"--similar-sed", parse_similar_sed},
    {"--keep", parse_keep},
};

}  // namespace

ParsedCommandLine parse_command_line(int argc, const char* const* argv) {
  ParsedCommandLine parsed;
  CommandLine& cl = parsed.options;
  bool options_ended = false;
  for (int k = 1; k < argc; ++k) {
    const std::string_view arg = argv[k] == nullptr ? std::string_view{} : std::string_view(argv[k]);
    if (arg.empty()) {
      parsed.error = "empty JOB argument (argument " + std::to_string(k) + ")";
      return parsed;
    }
    if (options_ended || arg == "-" || arg.front() != '-') {
      cl.jobs.push_back(job_argument(arg));
      continue;
    }
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg.starts_with("--")) {
      const std::size_t eq = arg.find('=');
      const std::string_view name = arg.substr(0, eq);
      bool known = false;
      for (const ValueOption& o : kValueOptions) {
        if (o.name != name) continue;
        known = true;
        std::string_view value;
        if (eq != std::string_view::npos) {
          value = arg.substr(eq + 1);
        } else if (k + 1 < argc && argv[k + 1] != nullptr) {
          value = argv[++k];
        } else {
          parsed.error = "option " + quoted(name) + " needs a value";
          return parsed;
        }
        parsed.error = o.parse(value, cl);
        if (!parsed.ok()) return parsed;
      }
      for (const LongOption& o : kLongOptions) {
        if (o.name != name) continue;
        known = true;
        if (eq != std::string_view::npos) {
          parsed.error = "option " + quoted(name) + " takes no value";
          return parsed;
        }
        cl.*o.flag = true;
      }
      if (!known) {
        parsed.error = "unknown option " + quoted(name);
        return parsed;
      }
      continue;
    }
    // Short options, which may be grouped as in -qh.
    for (const char c : arg.substr(1)) {
      if (c == 'q') {
        cl.quiet = true;
      } else if (c == 'h') {
        cl.help = true;
      } else {
        parsed.error = "unknown option " + quoted(std::string("-") + c);
        if (arg.size() > 2) parsed.error += " in " + quoted(arg);
        return parsed;
      }
    }
  }
  if (!cl.keep_file.empty() && !cl.tables && !cl.report) {
    parsed.error = "option '--keep' needs '--tables' or '--report', which show the network it proposes";
  }
  return parsed;
}

std::string_view help_text() { return kHelp; }

std::string version_text() {
  std::string v = "proxscreen " PROXSCREEN_VERSION "\n";
  v += "Copyright (c) 2026 The proxscreen developers\n";
  v += "License MIT: <https://opensource.org/licenses/MIT>\n";
  v += "This is free software: you are free to change and redistribute it.\n";
  v += "There is NO WARRANTY, to the extent permitted by law.\n";
  return v;
}

std::string command_line_error_text(std::string_view error) {
  std::string t = "proxscreen: ";
  t += error;
  t += ". Try 'proxscreen --help'.\n";
  return t;
}

}  // namespace app

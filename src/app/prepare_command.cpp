#include "app/prepare_command.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <new>
#include <vector>

#include "app/dialogue.hpp"
#include "matrices/dimensions.hpp"
#include "matrices/workspace_needs.hpp"
#include "prepare/tasks.hpp"
#include "record/numbers.hpp"
#include "record/record_error.hpp"
#include "record/text.hpp"
#include "system/system.hpp"

namespace app {

namespace {

constexpr std::string_view kHelp =
    "Usage: proxscreen prepare [OPTIONS] TABLE JOB\n"
    "\n"
    "Turns a table of trial results into a job: reads TABLE, a CSV file with a\n"
    "header row and a row for each plot or genotype mean, and writes JOB.PRX,\n"
    "JOB.NAQ and JOB.names.csv, ready for 'proxscreen --tables --report JOB'.\n"
    "\n"
    "The delimiter is found in the header line: a tab, else a semicolon, else a\n"
    "comma. Fields may be quoted (\"a, b\", \"\" for a quote, line ends inside\n"
    "quotes). Values are numbers with a point, or, where the delimiter is a\n"
    "semicolon or a tab, with a decimal comma (5,42); empty, NA, NaN and . are\n"
    "missing and skipped. Replicates are averaged into each genotype's mean.\n"
    "\n"
    "For each year, every pair of trials at two different locations i and j is\n"
    "compared over the n genotypes with a mean in both: with n at least\n"
    "--min-genotypes and the means of both varying, r is the Pearson correlation\n"
    "of the two trials' means, clipped to [-0.999, 0.999], z = atanh(r), and\n"
    "PII(i,j) gains n z (z with --unweighted), EII(i,j) n, ZII(i,j) 1; KII(i,j)\n"
    "gains 1 in each year with a comparison. Each trial at i with at least\n"
    "--min-genotypes means adds atanh(own r) (times its n) to PII(i,i), n to\n"
    "EII(i,i) and 1 to ZII(i,i). Block k holds the sums over years 1 to k.\n"
    "\n"
    "Options:\n"
    "      --year COL, --location COL, --genotype COL, --value COL\n"
    "                 the columns by header name, in any case; without the\n"
    "                 option, the one header among: year, yr, season;\n"
    "                 location, loc, site; genotype, gen, geno, entry, variety,\n"
    "                 cultivar, line; yield, value\n"
    "      --trial COL\n"
    "                 several trials at one location in one year (without it,\n"
    "                 a trial is one location in one year)\n"
    "      --min-genotypes N\n"
    "                 the fewest common genotypes for a comparison [5]\n"
    "      --own-r R  each location's own correlation, the diagonal [0.999]\n"
    "      --unweighted\n"
    "                 PII holds sums of z and WEIGHT is U (else n z and W)\n"
    "      --measure r\n"
    "                 keep correlations, PRXTYP C (with 'sed', the default, the\n"
    "                 screening converts them to SEDs: PRXTYP R)\n"
    "      --title TEXT\n"
    "                 the job title [Prepared from TABLE's file name], cut to\n"
    "                 at most 50 bytes\n"
    "  -h, --help     show this text\n"
    "  --             end of the options\n"
    "Each option with a value also takes it as --option=value.\n"
    "\n"
    "Years stand in ascending order when every year is an integer, otherwise in\n"
    "the order they first appear; locations and genotypes are numbered in the\n"
    "order they first appear. A name longer than 8 bytes is coded in JOB.NAQ\n"
    "by its first 8 (FrankishBrewing becomes Franki~2 where Frankish is\n"
    "taken); JOB.names.csv keeps every full name beside its code.\n"
    "\n"
    "Exit status:\n"
    "  0  the job was prepared\n"
    "  1  a fatal error: the table cannot be read, is empty, or holds a short\n"
    "     row, an empty name or a value that is not a number; nothing is written\n"
    "  2  a wrong command line, or a column not found or found twice in the\n"
    "     header (the message lists the header's names)\n";

constexpr int kDone = 0;
constexpr int kFatal = 1;
constexpr int kWrongCommandLine = 2;

// The screening's rule for a job name: its files are whole with at most 46
// characters, the rest of its 50 leaving room for the extension.
constexpr std::size_t kLongestJob = 46;

std::string quoted(std::string_view s) { return '\'' + record::escape_controls(s) + '\''; }

bool whole_number(std::string_view text, std::int64_t& value) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && end == text.data() + text.size();
}

// Each option with a value, and where it goes. An empty text when the
// value is sound, else what is wrong with it.
using ValueParse = std::string (*)(std::string_view value, prepare::Settings& settings);

template <prepare::Column kColumn>
std::string column_value(std::string_view value, prepare::Settings& s) {
  if (value.empty()) return "option '" + std::string(prepare::column_option(kColumn)) + "' needs a column name";
  s.columns[static_cast<std::size_t>(kColumn)] = std::string(value);
  return {};
}

std::string min_genotypes_value(std::string_view value, prepare::Settings& s) {
  std::int64_t n = 0;
  if (!whole_number(value, n) || n < 1 || n > std::numeric_limits<std::int32_t>::max()) {
    return "option '--min-genotypes' takes a whole number of 1 or more, not " + quoted(value);
  }
  s.min_genotypes = static_cast<std::int32_t>(n);
  return {};
}

std::string own_r_value(std::string_view value, prepare::Settings& s) {
  double r = 0;
  const bool number = value.find_first_of("dD") == std::string_view::npos &&
                      record::parse_real(value, r) == record::Conversion::Ok;
  if (!number || !(r > -1 && r < 1)) {
    return "option '--own-r' takes a correlation above -1 and below 1, not " + quoted(value);
  }
  s.own_r = r;
  return {};
}

std::string measure_value(std::string_view value, prepare::Settings& s) {
  if (value != "r" && value != "sed") return "option '--measure' takes 'r' or 'sed', not " + quoted(value);
  s.correlations = value == "r";
  return {};
}

std::string title_value(std::string_view value, prepare::Settings& s) {
  s.title = std::string(value);
  return {};
}

struct ValueOption {
  std::string_view name;
  ValueParse parse;
};
constexpr ValueOption kValueOptions[] = {
    {"--year", column_value<prepare::Column::Year>},
    {"--location", column_value<prepare::Column::Location>},
    {"--genotype", column_value<prepare::Column::Genotype>},
    {"--value", column_value<prepare::Column::Value>},
    {"--trial", column_value<prepare::Column::Trial>},
    {"--min-genotypes", min_genotypes_value},
    {"--own-r", own_r_value},
    {"--measure", measure_value},
    {"--title", title_value},
};

// One option at args[k], with its value where it takes one; k moves past
// what it took. An empty text when it is sound.
std::string parse_option(std::span<const std::string> args, std::size_t& k, PrepareCommand& c) {
  const std::string_view arg = args[k];
  if (arg == "-h" || arg == "--help") {
    c.help = true;
    return {};
  }
  const std::size_t eq = arg.find('=');
  const std::string_view name = arg.substr(0, eq);
  if (name == "--unweighted") {
    if (eq != std::string_view::npos) return "option '--unweighted' takes no value";
    c.settings.weighted = false;
    return {};
  }
  for (const ValueOption& o : kValueOptions) {
    if (o.name != name || !arg.starts_with("--")) continue;
    if (eq != std::string_view::npos) return o.parse(arg.substr(eq + 1), c.settings);
    if (k + 1 == args.size()) return "option " + quoted(name) + " needs a value";
    return o.parse(args[++k], c.settings);
  }
  return "unknown option " + quoted(name);
}

// The job's three files, named as the screening names a job's files, so
// that `proxscreen JOB` finds them.
std::string name_files(PrepareCommand& c, std::string_view job) {
  if (job.ends_with(".PRX")) job.remove_suffix(4);
  if (record::trim_blanks(job).empty()) return "the JOB argument names no job";
  if (job.size() > kLongestJob) {
    return "the job name " + quoted(job) + " has " + std::to_string(job.size()) + " characters; a job's files keep " +
           std::to_string(kLongestJob) + " characters of its name before the extension";
  }
  c.job = std::string(job);
  const FileNames names = default_names(job);
  c.settings.files = prepare::JobFileNames{names[0], names[1], base_of_job_name(job) + ".names.csv"};
  const sys::FileId table = sys::identify(c.settings.table);
  const std::string* outputs[] = {&c.settings.files.prx, &c.settings.files.naq, &c.settings.files.names};
  for (const std::string* o : outputs) {
    if (*o == c.settings.table || sys::same_file(table, sys::identify(*o))) {
      return "the table " + quoted(c.settings.table) + " is one of the files the job is prepared into, " + quoted(*o);
    }
  }
  return {};
}

// A job name as a shell takes it back in the command that screens it.
std::string shell_word(std::string_view s) {
  const bool plain = !s.empty() && s.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                                       "0123456789._/+-:@%,=") == std::string_view::npos;
  if (plain) return std::string(s);
  std::string w = "'";
  for (const char c : s) w += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return w + '\'';
}

// The command that screens the prepared job, sizing the workspace to it
// where the present one is too small.
std::string screen_command(const std::string& job, const prepare::Summary& s) {
  auto count = [](std::size_t n) { return static_cast<std::int32_t>(std::min<std::size_t>(n, INT32_MAX)); };
  const matrices::Dimensions dims =
      matrices::dimensions(count(s.years), count(s.locations), count(s.genotypes), 1, count(s.years));
  const bool fits = matrices::fits(matrices::needs(dims), matrices::present_workspace());
  return std::string("proxscreen ") + (fits ? "" : "--workspace auto ") + "--tables --report " +
         (job.starts_with('-') ? "-- " : "") + shell_word(job);
}

void put(std::FILE* f, std::string_view text) { std::fwrite(text.data(), 1, text.size(), f); }

}  // namespace

ParsedPrepare parse_prepare(std::span<const std::string> args) {
  ParsedPrepare parsed;
  PrepareCommand& c = parsed.command;
  c.settings.threads = prepare::default_threads();
  std::vector<std::string_view> operands;
  bool options_ended = false;
  for (std::size_t k = 0; k < args.size(); ++k) {
    const std::string_view arg = args[k];
    if (options_ended || arg == "-" || !arg.starts_with('-')) {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (std::string e = parse_option(args, k, c); !e.empty()) {
      parsed.error = std::move(e);
      return parsed;
    }
  }
  if (c.help) return parsed;
  if (operands.size() != 2) {
    parsed.error = operands.size() < 2 ? "prepare needs a TABLE and a JOB"
                                       : "prepare takes one TABLE and one JOB, and " + quoted(operands[2]) + " is a third";
    return parsed;
  }
  c.settings.table = std::string(operands[0]);
  if (c.settings.table.empty()) {
    parsed.error = "the TABLE argument is empty";
    return parsed;
  }
  parsed.error = name_files(c, operands[1]);
  return parsed;
}

std::string_view prepare_help_text() { return kHelp; }

std::string summary_line(const PrepareCommand& command, const prepare::Summary& s) {
  const prepare::JobFileNames& f = command.settings.files;
  auto count = [](std::int64_t n, std::string_view one, std::string_view many) {
    return std::to_string(n) + ' ' + std::string(n == 1 ? one : many);
  };
  std::string line = "Prepared " + record::shown_text(f.prx) + ", " + record::shown_text(f.naq) + " and " +
                     record::shown_text(f.names) + " from " + record::shown_text(command.settings.table) + ": ";
  line += count(static_cast<std::int64_t>(s.years), "year", "years") + ", " +
          count(static_cast<std::int64_t>(s.locations), "location", "locations") + ", " +
          count(static_cast<std::int64_t>(s.genotypes), "genotype", "genotypes") + ", " +
          count(static_cast<std::int64_t>(s.trials), "trial", "trials") + "; ";
  line += count(s.rows, "row", "rows") + ", " + count(s.missing, "missing value", "missing values") + " skipped; ";
  line += count(s.comparisons, "comparison", "comparisons") + ", " +
          count(s.too_few, "pair", "pairs") + " with fewer than " +
          std::to_string(command.settings.min_genotypes) + " common genotypes, " +
          count(s.constant, "pair", "pairs") + " whose means do not vary. ";
  line += "Screen them with: " + screen_command(command.job, s) + '\n';
  return line;
}

int run_prepare(std::span<const std::string> args, std::FILE* out, std::FILE* err) {
  const ParsedPrepare parsed = parse_prepare(args);
  auto wrong = [&](std::string_view problem) {
    put(err, "proxscreen: " + std::string(problem) + ". Try 'proxscreen prepare --help'.\n");
    return kWrongCommandLine;
  };
  if (!parsed.ok()) return wrong(parsed.error);
  if (parsed.command.help) {
    put(out, kHelp);
    return std::fflush(out) == 0 ? kDone : kFatal;
  }
  try {
    const prepare::Summary summary = prepare::prepare_job(parsed.command.settings);
    if (!summary.column_problem.empty()) {
      return wrong(record::escape_controls(parsed.command.settings.table) + ": " + summary.column_problem);
    }
    put(out, summary_line(parsed.command, summary));
    return std::fflush(out) == 0 ? kDone : kFatal;
  } catch (const record::RecordError& e) {
    put(err, std::string(e.what()) + "; nothing was prepared\n");
  } catch (const std::bad_alloc&) {
    put(err, "proxscreen: out of memory: the table needs more memory than the system gives the program; nothing "
             "was prepared\n");
  }
  return kFatal;
}

}  // namespace app

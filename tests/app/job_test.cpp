// The job as an object, in process: several jobs one after another in one
// process, why a job is refused and the line that says so, what an observer
// is shown of the example job.

#include "app/job.hpp"


#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using testing_support::name8;
using testing_support::slurp;

std::string example(const char* ext) {
  return slurp(std::string(PROXSCREEN_SOURCE_DIR) + "/examples/trial." + ext);
}
std::string fixture(const char* ext) {
  return slurp(std::string(PROXSCREEN_SOURCE_DIR) + "/tests/fixtures/example/trial." + ext);
}

struct Outputs {
  std::string elm, ema, mae, con;
  app::Outcome outcome;
};

// One job on in-memory files, with its own console.
Outputs run_in_memory(std::string_view prx, std::string_view naq,
                      std::vector<outputs::AddedOutput*> observers = {}) {
  Outputs o;
  app::Console console;
  console.out.capture(&o.con);
  app::Job job(console, std::move(observers));
  job.files().prx.attach_text(prx, "job.PRX");
  job.files().naq.attach_text(naq, "job.NAQ");
  job.files().elm.capture(&o.elm);
  job.files().ema.capture(&o.ema);
  job.files().mae.capture(&o.mae);
  o.outcome = job.run_attached();
  console.out.flush();
  return o;
}

// Jobs share nothing: the example job gives the same files before and
// after a refused job and a job of another size, run in the same process.
TEST(Job, JobsRunOneAfterAnotherWithFreshState) {
  const std::string prx = example("PRX"), naq = example("NAQ");
  ASSERT_FALSE(prx.empty());
  const Outputs first = run_in_memory(prx, naq);
  EXPECT_TRUE(first.outcome.completed());
  EXPECT_EQ(first.elm, fixture("ELM"));
  EXPECT_EQ(first.ema, fixture("EMA"));
  EXPECT_EQ(first.mae, fixture("MAE"));

  // Two locations, one year with every cell compared.
  const Outputs small = run_in_memory("1 2 1 1 1\n     W     C     C     N\n1\n1.0\n0.5 2.0\n4 4\n4 4 4\n"
                                      "2 2\n2 2 2\n1 1\n1 1 1\n",
                                      "Small\n1 2 1\nY1\nL1\nL2\nG1\n");
  EXPECT_TRUE(small.outcome.completed());
  const Outputs refused = run_in_memory(prx, "Wrong counts\n3 5 12\n");
  EXPECT_FALSE(refused.outcome.completed());

  const Outputs again = run_in_memory(prx, naq);
  EXPECT_EQ(again.elm, first.elm);
  EXPECT_EQ(again.ema, first.ema);
  EXPECT_EQ(again.mae, first.mae);
  EXPECT_EQ(again.con, first.con);
}

// Why a job is refused. Needs of a job: DZ = NTM + 1, MZ = 3 NTM + 4 MAXL + 1,
// AZ = MAXY + 2 MAXL + MAXG + 1, with NTM = MAXL (MAXL + 1) / 2; capacities
// DZ 300000, MZ 700000, AZ 1500. MAXL 681 needs MZ 3 x 232221 + 2724 + 1 =
// 699388 and fits; 682 needs 3 x 232903 + 2728 + 1 = 701438. DZ alone would
// take MAXL 774 (299925 + 1).
TEST(Job, RefusalsSayWhy) {
  using Kind = diagnostics::Refusal::Kind;
  const std::string options = "     W     C     C     N\n";
  struct Case {
    const char* what;
    std::string prx, naq;
    Kind kind;
    matrices::Dimensions prx_dims, naq_dims;  // as the line names them
    std::string file;
    std::int64_t record;
    std::string line;  // the refusal line, whole
  };
  const Case cases[] = {
      {"MAXL 682: MZ too small, 681 the largest", "3 682 12 1 3\n", "", Kind::Capacity, {3, 682, 12}, {}, "job.PRX", 1,
       "proxscreen: job.PRX:1: job refused: workspace too small: MZ needs 701438 and has 700000; at most 681 "
       "locations with the present workspace, and this job has 682; run with --workspace auto to size the workspace to this job"},
      // DZ 800 x 801 / 2 + 1, MZ 3 x 320400 + 3200 + 1, AZ 1 + 1600 + 1 + 1.
      {"MAXL 800 over two records: DZ, MZ and AZ", "1 800\n 1 1 1\n", "", Kind::Capacity, {1, 800, 1}, {}, "job.PRX",
       2,
       "proxscreen: job.PRX:2: job refused: workspace too small: DZ needs 320401 and has 300000, MZ needs 964401 "
       "and has 700000, AZ needs 1603 and has 1500; at most 681 locations with the present workspace, and this job "
       "has 800; run with --workspace auto to size the workspace to this job"},
      // AZ: 10 + 2 L + 1480 + 1 <= 1500 up to L 4.
      {"MAXG 1480: AZ too small, 4 the largest", "10 6 1480 1 3\n", "", Kind::Capacity, {10, 6, 1480}, {}, "job.PRX",
       1,
       "proxscreen: job.PRX:1: job refused: workspace too small: AZ needs 1503 and has 1500; at most 4 locations "
       "beside 10 years and 1480 genotypes with the present workspace, and this job has 6; run with --workspace auto to size the workspace to this job"},
      {"MAXY 700 and MAXG 800: no MAXL fits", "700 6 800 1 3\n", "", Kind::Capacity, {700, 6, 800}, {}, "job.PRX", 1,
       "proxscreen: job.PRX:1: job refused: workspace too small: AZ needs 1513 and has 1500; 700 years and 800 "
       "genotypes leave no room for locations in the present workspace; run with --workspace auto to size the workspace to this job"},
      {"negative MAXL", "3 -2 12 1 3\n", "", Kind::NegativeDimension, {3, -2, 12}, {}, "job.PRX", 1,
       "proxscreen: job.PRX:1: job refused: a negative count in the PRX header: MAXL = -2 (locations); a count is "
       "0 or more"},
      {"negative MAXY and MAXG", "-1 2 -5 1 3\n", "", Kind::NegativeDimension, {-1, 2, -5}, {}, "job.PRX", 1,
       "proxscreen: job.PRX:1: job refused: negative counts in the PRX header: MAXY = -1 (years) and MAXG = -5 "
       "(genotypes); a count is 0 or more"},
      {"NAQ with 5 locations", "3 6 12 1 3\n" + options, "Title\n3 5 12\n", Kind::CountMismatch, {3, 6, 12},
       {3, 5, 12}, "job.NAQ", 2,
       "proxscreen: job.NAQ:2: job refused: the NAQ file gives 5 locations, the PRX header 6 (MAXL)"},
      {"NAQ with 13 genotypes on its third record", "3 6 12 1 3\n" + options, "Title\n3 6\n13\n",
       Kind::CountMismatch, {3, 6, 12}, {3, 6, 13}, "job.NAQ", 3,
       "proxscreen: job.NAQ:3: job refused: the NAQ file gives 13 genotypes, the PRX header 12 (MAXG)"},
      {"NAQ with 2 years and 5 locations: both", "3 6 12 1 3\n" + options, "Title\n2 5 12\n", Kind::CountMismatch,
       {3, 6, 12}, {2, 5, 12}, "job.NAQ", 2,
       "proxscreen: job.NAQ:2: job refused: the NAQ file gives 2 years and 5 locations, the PRX header 3 (MAXY) "
       "and 6 (MAXL)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outputs o = run_in_memory(c.prx, c.naq);
    ASSERT_FALSE(o.outcome.completed());
    const diagnostics::Refusal& r = *o.outcome.refusal;
    EXPECT_EQ(r.kind, c.kind);
    // The line names the file, the record the counts end on and the counts.
    EXPECT_EQ(r.line, c.line);
    EXPECT_NE(r.line.find(c.file + ":" + std::to_string(c.record) + ":"), std::string::npos);
  }
}

// What an observer keeps of the calls it sees; the views it is shown are
// valid only during a call.
struct SeenYear {
  std::int32_t year = 0;
  std::string name;
  std::vector<double> values;
  std::vector<std::int32_t> genotype_counts, year_counts, status, g_com;
  std::vector<screening::Elimination> eliminations;
  std::int32_t retained = 0;
};
struct Recorder : outputs::AddedOutput {
  int begins = 0, ends = 0;
  std::string title;
  std::int32_t maxy = 0, maxl = 0, maxg = 0;
  bool weighted = false, back_transformed = false, sed = false;
  std::vector<std::string> locations;
  std::vector<SeenYear> years;

  void begin(const job::JobFacts& job) override {
    ++begins;
    title = std::string(job.title);
    maxy = job.dims.maxy, maxl = job.dims.maxl, maxg = job.dims.maxg;
    weighted = job.options.weighted(), back_transformed = job.options.back_transformed(), sed = job.options.to_sed();
    for (const record::Name& n : job.locations) locations.emplace_back(n.data(), n.size());
  }
  void year(const outputs::Block& b) override {
    const job::Snapshot& y = b.snapshot;
    SeenYear s;
    s.year = y.year;
    s.name = std::string(y.year_name.data(), y.year_name.size());
    s.values.assign(y.values.begin(), y.values.end());
    s.genotype_counts.assign(y.genotype_counts.begin(), y.genotype_counts.end());
    s.year_counts.assign(y.year_counts.begin(), y.year_counts.end());
    s.status.assign(y.status.begin(), y.status.end());
    s.g_com.assign(y.g_com.begin(), y.g_com.end());
    s.eliminations.assign(y.eliminations.begin(), y.eliminations.end());
    s.retained = y.retained;
    years.push_back(std::move(s));
  }
  void end(const outputs::JobEnd& e) override {
    ++ends;
    warnings.assign(e.warnings.begin(), e.warnings.end());
    refusal = e.refusal;
  }
  std::vector<std::string> warnings;
  std::string refusal;
};

// Cell (i, j), j <= i, of a packed triangle.
std::size_t at(int i, int j) { return static_cast<std::size_t>(i * (i - 1) / 2 + j - 1); }

// The example job (examples/trial.PRX), worked out by hand. Options W, R, C,
// Z: sums divided by the genotype counts, z turned back into r, r into SEDs.
// Year 1994: location 5 has y_com 0 (status -1); location 6 (g 2, l 1, y 1)
// is eliminated while locations 1 to 4 are retained, and its year counts
// with 2, 3 and 4 are 0: three empty cells. Its cell with location 1 held
// 1.359910 over 2 genotype comparisons before the screening cleared it:
// SED = tanh(34.201811 / 9) + tanh(7.600402 / 2) - 2 tanh(1.359910 / 2).
// The marginals after screening: Wagga 3 + 6 + 5, Narrabri 3 + 4 + 3,
// Moree 6 + 4 + 4, Horsham 5 + 3 + 4 genotype comparisons.
TEST(JobObserver, SeesTheExampleJobAsWorkedOutByHand) {
  Recorder rec;
  const Outputs o = run_in_memory(example("PRX"), example("NAQ"), {&rec});
  ASSERT_TRUE(o.outcome.completed());
  // Observing changes nothing in the files.
  EXPECT_EQ(o.elm, fixture("ELM"));
  EXPECT_EQ(o.ema, fixture("EMA"));
  EXPECT_EQ(o.mae, fixture("MAE"));

  EXPECT_EQ(rec.begins, 1);
  EXPECT_EQ(rec.ends, 1);
  // The end brings the job's one warning, as standard error shows it.
  EXPECT_EQ(o.outcome.warnings, 1);
  EXPECT_EQ(rec.warnings, std::vector<std::string>{"proxscreen: job.NAQ:10: warning: location 5 \"Roseworthy\" has 10 "
                                                   "letters; only the first 8 count: \"Rosewort\""});
  EXPECT_EQ(rec.refusal, "");
  EXPECT_EQ(rec.title, "Wheat quality trials, southern and northern zones ");
  EXPECT_EQ(rec.maxy, 3);
  EXPECT_EQ(rec.maxl, 6);
  EXPECT_EQ(rec.maxg, 12);
  EXPECT_TRUE(rec.weighted);
  EXPECT_TRUE(rec.back_transformed);
  EXPECT_TRUE(rec.sed);
  ASSERT_EQ(rec.locations.size(), 6u);
  EXPECT_EQ(rec.locations[4], "Rosewort");
  ASSERT_EQ(rec.years.size(), 3u);

  const SeenYear& y1 = rec.years[0];
  EXPECT_EQ(y1.year, 1);
  EXPECT_EQ(y1.name, "1994    ");
  EXPECT_EQ(y1.status, (std::vector<std::int32_t>{1, 1, 1, 1, -1, 0}));
  EXPECT_EQ(y1.retained, 4);
  ASSERT_EQ(y1.eliminations.size(), 1u);
  EXPECT_EQ(y1.eliminations[0].location, 6);
  EXPECT_EQ(y1.eliminations[0].g_com, 2);
  EXPECT_EQ(y1.eliminations[0].l_com, 1);
  EXPECT_EQ(y1.eliminations[0].y_com, 1);
  EXPECT_EQ(y1.eliminations[0].empty_cells, 3);
  EXPECT_EQ(y1.g_com, (std::vector<std::int32_t>{14, 10, 14, 12, 0, 0}));
  ASSERT_EQ(y1.values.size(), 21u);
  const double sed61 = std::tanh(34.201811 / 9) + std::tanh(7.600402 / 2) - 2 * std::tanh(1.359910 / 2);
  EXPECT_NEAR(y1.values[at(6, 1)], sed61, 1e-12);
  ASSERT_EQ(y1.genotype_counts.size(), 21u);
  EXPECT_EQ(y1.genotype_counts[at(6, 1)], 2);
  EXPECT_EQ(y1.year_counts[at(6, 1)], 1);
  // The year count of location 5 with itself as read, before the screening
  // of locations without comparisons wrote the diagonal.
  EXPECT_EQ(y1.year_counts[at(5, 5)], 0);
  EXPECT_EQ(y1.year_counts[at(2, 2)], 1);

  for (std::size_t k : {1u, 2u}) {
    SCOPED_TRACE("year " + std::to_string(k + 1));
    EXPECT_EQ(rec.years[k].year, static_cast<std::int32_t>(k + 1));
    EXPECT_TRUE(rec.years[k].eliminations.empty());
    EXPECT_EQ(rec.years[k].retained, 6);
    EXPECT_EQ(rec.years[k].status, std::vector<std::int32_t>(6, 1));
  }
  EXPECT_EQ(rec.years[2].name, "1996    ");
}

// A refused job shows an observer no facts and no year, only its end with
// the refusal line, and the warnings given before the refusal.
TEST(JobObserver, IsToldWhyAJobWasRefused) {
  const std::string prx = example("PRX");
  Recorder rec;
  // An option letter warned of, then NAQ counts that differ.
  std::string warned = prx;
  warned.replace(warned.find("     W"), 6, "     w");
  const Outputs o = run_in_memory(warned, "Wrong counts\n3 5 12\n", {&rec});
  ASSERT_FALSE(o.outcome.completed());
  EXPECT_EQ(rec.begins, 0);
  EXPECT_EQ(rec.ends, 1);
  EXPECT_TRUE(rec.years.empty());
  EXPECT_EQ(rec.refusal, "proxscreen: job.NAQ:2: job refused: the NAQ file gives 5 locations, the PRX header 6 (MAXL)");
  ASSERT_EQ(rec.warnings.size(), 1u);
  EXPECT_EQ(rec.warnings[0].rfind("proxscreen: job.PRX:2: warning: WEIGHT (column 6) is \"w\"", 0), 0u) << rec.warnings[0];
  EXPECT_EQ(o.outcome.warnings, 1);
}

}  // namespace

// The tables and the report of one run share each block's groups, grouped
// once: each gives the bytes it gives when asked for alone, on a network
// with groups in every block, run twice in one process.
TEST(AddedOutputs, TablesAndReportTogetherAsEachAlone) {
  const std::string examples = std::string(PROXSCREEN_SOURCE_DIR) + "/examples/";
  const std::string prx = slurp(examples + "network.PRX"), naq = slurp(examples + "network.NAQ");
  auto run = [&](std::vector<std::string> args) {
    testing_support::TempDir dir;
    dir.write("net.PRX", prx);
    dir.write("net.NAQ", naq);
    dir.write("again.PRX", prx);
    dir.write("again.NAQ", naq);
    testing_support::RunOptions o;
    o.args = std::move(args);
    o.args.insert(o.args.end(), {"net", "again"});
    const testing_support::RunResult r = testing_support::run_program(dir.path(), "", o);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> files;
    for (const char* job : {"net", "again"})
      for (const char* ext : {".html", ".pairs.csv", ".locations.csv", ".matrix-6.csv"})
        files.push_back(dir.exists(job + std::string(ext)) ? dir.read(job + std::string(ext)) : std::string());
    return files;
  };
  const std::vector<std::string> both = run({"-q", "--tables", "--report"});
  const std::vector<std::string> report = run({"-q", "--report"}), tables = run({"-q", "--tables"});
  for (std::size_t job = 0; job < 2; ++job) {
    SCOPED_TRACE(job == 0 ? "first job" : "second job");
    const std::size_t k = 4 * job;
    ASSERT_FALSE(both[k].empty());
    EXPECT_NE(both[k].find("Groups of similar sites"), std::string::npos);
    EXPECT_TRUE(both[k] == report[k]) << "the report";
    for (std::size_t t = 1; t < 4; ++t) {
      ASSERT_FALSE(both[k + t].empty()) << t;
      EXPECT_TRUE(both[k + t] == tables[k + t]) << t;
    }
  }
}

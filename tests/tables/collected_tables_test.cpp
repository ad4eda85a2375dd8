// The tables kept in memory (what the R package turns into data frames)
// against the CSV tables the program writes for the same job: the same
// pairs in the same order, with the same values, counts and evidence, also
// where the pairs of a block are collected in parts side by side.

#include "tables/collected_tables.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/console.hpp"
#include "app/job.hpp"
#include "job_model.hpp"
#include "support/support.hpp"
#include "tables/table_compare.hpp"

namespace {

using tables_test::csv_fields;
using testing_support::TempDir;

// The job of `shape`, its PRX and NAQ files in `dir`.
void write_job(const TempDir& dir, const bench::JobShape& shape) {
  bench::JobModel model(shape);
  std::string prx = model.prx_head();
  for (int t = 0; t < shape.years; ++t) {
    model.next_year();
    model.append_block(prx);
  }
  dir.write("job.PRX", prx);
  dir.write("job.NAQ", model.naq_text());
}

tables::CollectedTables collected(const TempDir& dir) {
  tables::TableCollector collector;
  // The console's records go to the text, which outlives the console.
  std::string console_text;
  app::Console console;
  console.out.capture(&console_text);
  app::Job job(console, {&collector});
  app::FileNames names{dir.file("job.PRX"), dir.file("job.NAQ"), dir.file("memory.ELM"), dir.file("memory.EMA"),
                       dir.file("memory.MAE")};
  app::AddedOutputs asked;
  asked.base = dir.file("memory");
  const app::Outcome outcome = job.run(names, asked);
  EXPECT_TRUE(outcome.completed());
  return collector.tables();
}

// A real of the tables against the one kept: NA where it is NaN, else the
// same double (the tables write the shortest text that reads back exactly).
void expect_real(std::string_view text, double kept, const std::string& where) {
  if (text == "NA") {
    EXPECT_TRUE(std::isnan(kept)) << where << ": " << kept;
  } else {
    EXPECT_EQ(std::strtod(std::string(text).c_str(), nullptr), kept) << where << ": " << text;
  }
}

TEST(CollectedTables, PairsAreThoseOfThePairsTable) {
  struct Case {
    const char* what;
    bench::JobShape shape;
  };
  // 300 locations make 44 850 pairs a block, collected in parts where
  // there are processors; 12 locations in one part.
  const Case cases[] = {
      {"12 locations, 3 years, few eliminated", {12, 3, 30, 5, bench::Elimination::Few}},
      {"300 locations, 3 years, few eliminated", {300, 3, 30, 7, bench::Elimination::Few}},
      {"300 locations, 2 years, half eliminated", {300, 2, 30, 9, bench::Elimination::Half}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_job(dir, c.shape);
    testing_support::RunOptions o;
    o.args = {"-q", "--tables", "job"};
    const auto ran = testing_support::run_program(dir.path(), "", o);
    ASSERT_EQ(ran.status, 0) << ran.err;
    const tables::CollectedTables t = collected(dir);
    const tables::PairColumns& p = t.pairs;

    const std::string csv = dir.read("job.pairs.csv");
    std::vector<std::string_view> lines;
    for (std::string_view rest = csv; !rest.empty();) {
      const std::size_t end = rest.find('\n');
      lines.push_back(rest.substr(0, end));
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    ASSERT_GT(lines.size(), 1u);
    ASSERT_EQ(p.value.size(), lines.size() - 1);
    const std::vector<std::string> header = csv_fields(lines[0]);
    const auto column = [&](std::string_view name) {
      for (std::size_t k = 0; k < header.size(); ++k)
        if (header[k] == name) return k;
      ADD_FAILURE() << "no column " << name;
      return std::size_t{0};
    };
    const std::size_t value = column("value"), n_genotypes = column("n_genotypes"), n_years = column("n_years"),
                      in_reduced = column("in_reduced"), r = column("r"), r_low = column("r_low"),
                      loo_min_r = column("loo_min_r"), similar = column("similar");
    for (std::size_t row = 0; row < p.value.size(); ++row) {
      const std::vector<std::string> f = csv_fields(lines[row + 1]);
      const std::string where = "row " + std::to_string(row + 1);
      ASSERT_EQ(f[n_years], std::to_string(p.n_years[row])) << where;
      if (p.n_years[row] == 0) {
        EXPECT_EQ(f[value], "NA") << where;
      } else {
        expect_real(f[value], p.value[row], where + " value");
      }
      EXPECT_EQ(f[n_genotypes], std::to_string(p.n_genotypes[row])) << where;
      EXPECT_EQ(f[in_reduced], std::to_string(p.in_reduced[row])) << where;
      expect_real(f[r], p.r[row], where + " r");
      expect_real(f[r_low], p.r_low[row], where + " r_low");
      expect_real(f[loo_min_r], p.loo_min_r[row], where + " loo_min_r");
      EXPECT_EQ(f[similar], p.similar[row] < 0 ? "NA" : std::to_string(p.similar[row])) << where;
      if (::testing::Test::HasFailure()) break;
    }
  }
}

}  // namespace

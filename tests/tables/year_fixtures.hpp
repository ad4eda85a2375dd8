#pragma once
// Hand-made screened years for the table tests: small literal triangles,
// packed by rows with the diagonal, in the order
// (1,1) (2,1) (2,2) (3,1) (3,2) (3,3) (4,1) ...

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "record/out_stream.hpp"
#include "outputs/added_output.hpp"
#include "job/snapshot.hpp"
#include "support/support.hpp"
#include "system/system.hpp"
#include "synthetic_years.hpp"
#include "tables/locations_table.hpp"
#include "tables/matrix_files.hpp"
#include "tables/pairs_table.hpp"

namespace tables_test {

using Ints = std::vector<std::int32_t>;

struct Year {
  std::int32_t index = 1;
  std::string name;
  std::vector<double> values;
  Ints g, l, y;                 // the cells' counts as read
  Ints status;                  // after screening
  Ints g_com, l_com, y_com;     // after screening
  std::vector<screening::Elimination> eliminations;

  // The block as the job hands it on. The fixtures' jobs average without
  // weights and without a back-transform, so their sums are the location
  // comparisons times the value (for SEDs 2 - 2r, times r = 1 - value / 2).
  job::Snapshot view(bool sed = false) const {
    job::Snapshot s;
    s.year = index;
    s.year_name = testing_support::name8(name);
    s.sums.resize(values.size());
    for (std::size_t c = 0; c < values.size(); ++c) {
      s.sums[c] = l[c] * (sed ? 1.0 - values[c] / 2.0 : values[c]);
      if (sed) s.correlations.push_back(1.0 - values[c] / 2.0);
    }
    s.values = values;
    s.genotype_counts = g;
    s.location_counts = l;
    s.year_counts = y;
    s.status = status;
    s.g_com = g_com;
    s.l_com = l_com;
    s.y_com = y_com;
    s.eliminations = eliminations;
    for (std::int32_t v : status) s.retained += v > 0 ? 1 : 0;
    return s;
  }
};

struct Job {
  std::vector<record::Name> names;  // 8 bytes each, as the name tables hold them
  bool sed = false;

  job::JobFacts facts() const {
    job::JobFacts f;
    f.dims = matrices::dimensions(1, static_cast<std::int32_t>(names.size()), 0, 1, 1);
    f.options.prxtyp = sed ? 'R' : 'C';
    f.locations = names;
    return f;
  }
};

inline std::vector<record::Name> names(std::initializer_list<std::string_view> list) {
  std::vector<record::Name> out;
  for (std::string_view n : list) out.push_back(testing_support::name8(n));
  return out;
}

// The matrix files of a job kept in memory, by their name's suffix.
struct MatrixTexts final : outputs::OutputFiles {
  std::vector<std::pair<std::string, std::string>> files;
  record::OutStream stream{record::Role::Matrix, 1 << 17};

  record::OutStream& open(std::string_view suffix) override {
    files.emplace_back(std::string(suffix), std::string());
    stream.capture(&files.back().second);
    return stream;
  }
};

// The matrix files of a job written beside `base`, as the job opens them.
struct MatrixFiles final : outputs::OutputFiles {
  std::string base;
  record::OutStream stream{record::Role::Matrix, 1 << 17};

  explicit MatrixFiles(std::string b) : base(std::move(b)) {}
  record::OutStream& open(std::string_view suffix) override {
    const std::string name = base + std::string(suffix);
    stream.attach(sys::open_output(name).fd, name, true);
    return stream;
  }
};

// The tables of a job through one writer, year after year: the k-th year
// given is block k.
inline void write_tables(const Job& job, const std::vector<const Year*>& years, record::OutStream& pairs,
                         record::OutStream& locations, outputs::OutputFiles& matrices) {
  tables::PairsTable pairs_table(pairs);
  tables::LocationsTable locations_table(locations);
  tables::MatrixFiles matrix_files(matrices);
  outputs::AddedOutput* const all[] = {&pairs_table, &locations_table, &matrix_files};
  const job::JobFacts facts = job.facts();
  for (outputs::AddedOutput* o : all) o->begin(facts);
  std::int32_t block = 0;
  outputs::BlockWork work(facts, {});
  for (const Year* y : years) {
    job::Snapshot view = y->view(job.sed);
    view.block = ++block;
    outputs::show_block(all, view, facts, work);
  }
  for (outputs::AddedOutput* o : all) o->end({});
}

using synthetic::elimination;

// The years of the example below share four locations.
inline const Job kFourSites{names({"Wagga", "Moree", "Parkes", "Cowra"}), false};

// Parkes is taken by the empty-cell screening (its cell with Moree is empty;
// it ties with Moree on 1 year comparison and has fewer genotype
// comparisons, 6 against 8); Cowra, whose year-comparison marginal was read
// as 0, is left without comparisons although it shares a cell with Wagga:
// the sweep after Parkes gives it a marginal of 1, not below the threshold
// of 1 that two retained locations set.
inline const Year kCowraLeftOut{
    3, "1996",
    {0.999, 0.25, 0.999, 0.5, 0, 0.999, 0.875, 0, 0, 0},
    {12, 8, 12, 6, 0, 6, 2, 0, 0, 0},
    {2, 2, 2, 1, 0, 1, 1, 0, 0, 0},
    {1, 1, 1, 1, 0, 1, 1, 0, 0, 0},
    {1, 1, 0, -1},
    {10, 8, 0, 2},
    {3, 2, 0, 1},
    {2, 1, 0, 1},
    {elimination(3, 6, 1, 1, 1, 3, true, 3, 1, 2, 2, 1)},
};

// Every location compares with every other; partners tie for nearest.
inline const Year kAllRetained{
    4, "1997",
    {1, 0.5, 1, 0.75, 0.25, 1, 0.75, 0.25, -0.5, 1},
    {9, 9, 9, 9, 9, 9, 9, 9, 9, 9},
    {3, 3, 3, 3, 3, 3, 3, 3, 3, 3},
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
    {1, 1, 1, 1},
    {27, 27, 27, 27},
    {9, 9, 9, 9},
    {3, 3, 3, 3},
    {},
};

}  // namespace tables_test

#pragma once
// What the added outputs (the CSV tables and the HTML report) see of a job
// and of each screened year: read-only views filled by the job driver. The
// specified files never depend on these.

#include <cstdint>
#include <span>
#include <string_view>

#include "record/values.hpp"

namespace screening {

// One location taken by the empty-cell screening, in the order taken.
struct Elimination {
  std::int32_t location = 0;                  // number in the PRX file, from 1
  std::int32_t g_com = 0, l_com = 0, y_com = 0;  // marginals of the pass that chose it, as listed
  std::int32_t empty_cells = 0;  // its empty cells with locations still retained when it was taken
};

// The job as a whole: title, options, dimensions and the name tables.
struct JobFacts {
  std::string_view title;                // 50 characters as read
  char weight = ' ', prxtyp = ' ', sedtyp = ' ', cortyp = ' ';  // option letters as read
  bool weighted = false;                 // WEIGHT is W: averages over genotype comparisons
  bool back_transformed = false;         // CORTYP is Z: z values turned back into r
  bool sed = false;                      // PRXTYP is R: correlations converted to SEDs
  std::int32_t maxy = 0, maxl = 0, maxg = 0, iys = 0, iyf = 0;
  std::span<const record::Name> years, locations, genotypes;
};

// One year block after screening. Triangles are packed by rows, diagonal
// included (matrices/triangle.hpp); vectors have one entry per location.
struct ScreenedYear {
  std::int32_t year = 0;  // the year index of the block
  record::Name year_name{};
  // After averaging and the optional transforms, before screening cleared
  // anything.
  std::span<const double> values;
  // The three comparison counts of each cell as read from the PRX file; a
  // cell without year comparisons is empty.
  std::span<const std::int32_t> genotype_counts, location_counts, year_counts;
  // After screening: 1 retained, 0 eliminated, -1 no comparisons.
  std::span<const std::int32_t> status;
  // The marginal frequencies after screening, as in the MAE file and ELM listing.
  std::span<const std::int32_t> g_com, l_com, y_com;
  std::span<const Elimination> eliminations;
  std::int32_t retained = 0;  // NLC
};

// Sees a job as it runs: begin once the names are read, year after each
// year's MAE block and before the reduction packs the matrices, end once the
// PRX file has ended. A refused job calls none of them; a fatal fault stops
// the calls where it happens. What the references point to is valid only
// during the call.
class YearObserver {
 public:
  virtual void begin(const JobFacts& job) = 0;
  virtual void year(const JobFacts& job, const ScreenedYear& year) = 0;
  virtual void end() = 0;
  virtual ~YearObserver() = default;
};

}  // namespace screening

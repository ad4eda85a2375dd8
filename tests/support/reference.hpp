#pragma once
// A slow, plain second implementation of a whole job, written straight from
// the record layouts and the numbered steps and sharing no code with the
// program: every marginal recomputation is a full sweep of the triangles,
// the reduction copies the retained locations out of scratch copies, E16.8
// comes from the exact decimal expansion of the value, and every record is
// built as a string of its own. Tests compare the program's files with the
// files this produces.
//
// The reader takes the plain free form only (values separated by blanks,
// tabs or single commas); repeat counts, null values and slashes make it
// throw, so that it never guesses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace reference {

// One string per output record, without its CR LF.
using Records = std::vector<std::string>;

// The exact decimal expansion of |v| for a finite v: all its significant
// digits (and zeros after them) and the decimal exponent of the first. A
// double has at most 767 significant digits, so these are exact.
struct Expansion {
  std::string digits;
  int exp10 = 0;
};
Expansion expand(double v);

// Field conversions.
std::string int_field(std::int64_t value, int width);  // In
// En.d, rounded half away from zero on the exact expansion; the second form
// takes the expansion of v made beforehand.
std::string exp_field(int width, int digits, double v);
std::string exp_field(int width, int digits, double v, const Expansion& x);
inline std::string e16_8(double value) { return exp_field(16, 8, value); }
std::string text_field(std::string_view text, int width);  // An

// One year's workspace: packed triangles by rows, 0-based vectors, cell
// (i, j) with 1 <= j <= i <= L at index at(i, j).
struct Year {
  int L = 0;
  std::vector<double> P;
  std::vector<std::int32_t> E, Z, K;
  std::vector<std::int32_t> g, l, y;
  std::vector<std::int32_t> flag;
  std::int32_t NLC = 0;
  std::vector<std::string> names;  // location names, 8 characters each

  explicit Year(int locations = 0);
  static std::size_t at(int i, int j) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(i - 1) / 2 + static_cast<std::size_t>(j - 1);
  }
};

// The pipeline steps, each on a Year in place.
void average(Year& yr, bool weighted);
void back_transform(Year& yr);
void to_sed(Year& yr);
Records no_comparisons(Year& yr);

// What the elimination did, besides its listing.
struct Elimination {
  Records listing;
  int eliminated = 0;
  int not_counted = 0;  // taken while their status was -1, so NLC stayed
  int chained = 0;      // taken after a pass in which they were not below the threshold
};
Elimination eliminate(Year& yr);

// The off-diagonal rule over E, Z and K, with 32-bit wrap-around.
void full_sweep(Year& yr);
Records marginal_listing(const Year& yr);
Records full_size_matrices(const Year& yr);  // the MAE year block after the label

struct Reduced {
  Records ema, elm;
  std::int64_t empty_cells = 0;  // KII 0 between two retained locations
  std::int64_t stray_cells = 0;  // KII not 0 in a row or column of a dropped location
};
// Reads yr only; the reduction works on copies.
Reduced reduced_matrices(const Year& yr);

// What one year block of a job went through.
struct YearReport {
  std::string name;
  int no_comparisons = 0;
  int eliminated = 0;
  int not_counted = 0;
  int chained = 0;
  std::int32_t NLC = 0;
  std::int64_t empty_cells = 0;
  std::int64_t stray_cells = 0;
};

struct Job {
  std::string elm, ema, mae;
  std::vector<YearReport> years;
};

// The capacities of the workspace a job is tested against, and whether each
// array is made as large as the job needs (the capacity then being the
// larger of the two).
struct Capacities {
  std::int64_t DZ = 300000, Z = 1, MZ = 700000, AZ = 1500;
  bool sized_to_job = false;
};

// The three output files of a whole job on these two input files.
Job run_job(std::string_view prx, std::string_view naq, const Capacities& capacities = {});

}  // namespace reference

#pragma once
// What a job is before its first year block: the PRX header and the counts
// that follow from it, the option letters with what they decide, the title
// and the name tables. The job builds it once, as it reads them, and hands
// it by reference to whatever needs it.

#include <cstdint>
#include <span>
#include <string_view>

#include "record/values.hpp"

namespace matrices {

// The PRX header (MAXY, MAXL, MAXG, IYS, IYF, as read) and the counts that
// follow from it (NYA = IYF - IYS + 1, NTM = the cells of a triangle),
// computed wide enough that nothing wraps.
struct Dimensions {
  std::int32_t maxy = 0, maxl = 0, maxg = 0, iys = 0, iyf = 0;
  std::int64_t nya = 0, ntm = 0;
};

// The header with its derived counts.
constexpr Dimensions dimensions(std::int32_t maxy, std::int32_t maxl, std::int32_t maxg, std::int32_t iys,
                                std::int32_t iyf) {
  return {maxy, maxl, maxg, iys, iyf, std::int64_t{iyf} - iys + 1,
          std::int64_t{maxl} * (std::int64_t{maxl} + 1) / 2};
}

// What the values of a year are once averaged and transformed.
enum class Measure : std::uint8_t { Correlation, Sed };

// The option letters as read from columns 6, 12, 18 and 24 of the option
// record, and what they decide. Only the upper-case letters count; SEDTYP
// decides nothing.
struct Options {
  char weight = ' ', prxtyp = ' ', sedtyp = ' ', cortyp = ' ';

  // WEIGHT W: the sums are averaged over the genotype comparisons, else over
  // the location comparisons.
  constexpr bool weighted() const { return weight == 'W'; }
  // CORTYP Z: averaged Fisher z values are turned back into correlations.
  constexpr bool back_transformed() const { return cortyp == 'Z'; }
  // PRXTYP R: correlations are converted to SEDs.
  constexpr bool to_sed() const { return prxtyp == 'R'; }

  // SEDs when the job converts to them (PRXTYP R), or when PRXTYP S says the
  // file holds SEDs and no z values are turned back into correlations;
  // correlations otherwise.
  constexpr Measure measure() const {
    if (to_sed()) return Measure::Sed;
    return prxtyp == 'S' && !back_transformed() ? Measure::Sed : Measure::Correlation;
  }
  // The letters do not say what the values are: PRXTYP none of R, S or C
  // without a back-transformation, or S (SEDs) together with CORTYP Z
  // (correlations). measure() then reads them as correlations.
  constexpr bool measure_open() const {
    if (to_sed()) return false;
    if (prxtyp == 'S') return back_transformed();
    return prxtyp != 'C' && !back_transformed();
  }
};

struct JobFacts {
  Dimensions dims;
  std::string_view title;  // record::kTitleLength characters as read
  Options options;
  std::span<const record::Name> years, locations, genotypes;
};

}  // namespace matrices

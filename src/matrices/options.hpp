#pragma once
// The option letters of the PRX file and what they decide about a year's
// values.

#include <cstdint>

namespace matrices {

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

}  // namespace matrices

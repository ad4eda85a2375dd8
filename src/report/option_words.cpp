/*
 * Chooses fixed phrases by asking the job's options; the views point at string literals, so they
 * stay valid after the call.
 */
#include "report/option_words.hpp"

namespace report {

OptionWords option_words(const matrices::Options& o) {
  OptionWords w;
  w.averages = o.weighted() ? "Weighted averages (sums divided by the genotype comparisons)"
                            : "Unweighted averages (sums divided by the location comparisons)";
  w.transform = o.back_transformed() ? "averaged Fisher z values transformed back to correlations"
                                     : "no back-transformation of z values";
  // The first match wins: converted values are described as converted, whatever measure() reports.
  if (o.to_sed())
    w.measure = "SED, converted from the correlations";
  else if (o.measure() == matrices::Measure::Sed)
    w.measure = "SED, as the PRX file holds them";
  else if (o.measure_open())
    w.measure = "the correlation r (the option letters leave the measure open)";
  else
    w.measure = "the correlation r";
  return w;
}

}  // namespace report

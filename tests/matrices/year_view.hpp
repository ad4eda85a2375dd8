#pragma once
// The program's view of a year held by a test (the reference implementation's
// Year, or a test's own with the same members): the same storage, so that
// whatever a step changes shows in the test's year.

#include "matrices/year_state.hpp"

namespace testing_support {

// `Y` holds L, P, E, Z, K, g, l, y, flag and NLC as the reference Year does.
template <typename Y>
matrices::YearState view_of(Y& yr) {
  matrices::YearState s;
  s.maxl = yr.L;
  s.proximity = yr.P;
  s.genotype = {yr.E, yr.g};
  s.location = {yr.Z, yr.l};
  s.year = {yr.K, yr.y};
  s.status = yr.flag;
  s.retained = yr.NLC;
  return s;
}

}  // namespace testing_support

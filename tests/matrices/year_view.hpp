#pragma once
// The program's view of a year of the reference implementation: the same
// storage, so that whatever a step changes shows in the reference Year.

#include "matrices/year_state.hpp"
#include "support/reference.hpp"

namespace testing_support {

inline matrices::YearState view_of(reference::Year& yr) {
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

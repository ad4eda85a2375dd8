#include "matrices/averages.hpp"

#include <cmath>

namespace matrices {

void AVERAG(Reals PII, Ints divisor, std::int32_t NTM, std::int32_t /*MAXL*/) {
  for (std::size_t k = 0; k < static_cast<std::size_t>(NTM); ++k)
    if (divisor[k] != 0) PII[k] /= static_cast<double>(divisor[k]);
}

void ZTOR(Reals PII, Ints ZII, std::int32_t /*NTM*/, std::int32_t MAXL) {
  for (std::int64_t i = 1; i <= MAXL; ++i) {
    for (std::int64_t j = 1; j <= i; ++j) {
      const std::size_t p = cell(i, j);
      if (ZII[p] == 0) continue;
      const double e = std::exp(2.0 * PII[p]);
      // Beyond the range of a 64-bit real the correlation is 1.
      PII[p] = std::isinf(e) ? 1.0 : (e - 1.0) / (e + 1.0);
    }
  }
}

void CORSED(Reals PII, Ints ZII, std::int32_t /*NTM*/, std::int32_t MAXL) {
  for (std::int64_t i = 2; i <= MAXL; ++i) {
    const double pii = PII[cell(i, i)];
    for (std::int64_t j = 1; j < i; ++j) {
      const std::size_t p = cell(i, j);
      if (ZII[p] != 0) PII[p] = pii + PII[cell(j, j)] - 2.0 * PII[p];
    }
  }
}

}  // namespace matrices

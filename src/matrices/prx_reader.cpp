#include "matrices/prx_reader.hpp"

#include <algorithm>

#include "record/units.hpp"

namespace matrices {

namespace {

// Count rows: the marginal first, then the row of the triangle.
void read_count_rows(Ints T, Ints marginal, std::int32_t MAXL) {
  auto& prx = record::units().prx;
  for (std::int64_t i = 1; i <= MAXL; ++i)
    prx.read_free({marginal[static_cast<std::size_t>(i - 1)], T.subspan(row_start(i), static_cast<std::size_t>(i))});
}

}  // namespace

void RDCUM(Reals PII, Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com, std::int32_t NTM,
           std::int32_t MAXL) {
  // Whatever a row leaves unread (a null value, a slash) is 0, never a value
  // of the previous year block.
  const std::size_t ntm = static_cast<std::size_t>(NTM);
  const std::size_t L = static_cast<std::size_t>(MAXL);
  std::fill_n(PII.begin(), ntm, 0.0);
  std::fill_n(EII.begin(), ntm, 0);
  std::fill_n(ZII.begin(), ntm, 0);
  std::fill_n(KII.begin(), ntm, 0);
  std::fill_n(g_com.begin(), L, 0);
  std::fill_n(l_com.begin(), L, 0);
  std::fill_n(y_com.begin(), L, 0);

  auto& prx = record::units().prx;
  for (std::int64_t i = 1; i <= MAXL; ++i) prx.read_free({PII.subspan(row_start(i), static_cast<std::size_t>(i))});
  read_count_rows(EII, g_com, MAXL);
  read_count_rows(ZII, l_com, MAXL);
  read_count_rows(KII, y_com, MAXL);
}

}  // namespace matrices

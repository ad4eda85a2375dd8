#include "writers/eliminated.hpp"

#include "record/units.hpp"
#include "writers/rows.hpp"

namespace writers {

const record::Layout COUNT_ROW{"I4, I7, (T12, 28I6)"};

namespace {

const record::Layout COUNT{"I4"};
const record::Layout PROXIMITY_ROW{"I4, I7, (T12, 10E16.8)"};

void write_count_rows(Ints T, Ints marginal, std::int32_t MAXL) {
  auto& mae = record::units().mae;
  for (std::int32_t i = 1; i <= MAXL; ++i)
    mae.write(COUNT_ROW, {i, marginal[i - 1], T.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
}

}  // namespace

void WRELIM(Reals PII, Ints LFLAG, Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com,
            std::int32_t /*NTM*/, std::int32_t MAXL, std::int32_t NLC) {
  auto& mae = record::units().mae;
  mae.write(COUNT, {NLC});
  for (std::int32_t i = 1; i <= MAXL; ++i)
    mae.write(PROXIMITY_ROW, {i, LFLAG[i - 1], PII.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
  write_count_rows(EII, g_com, MAXL);
  write_count_rows(ZII, l_com, MAXL);
  write_count_rows(KII, y_com, MAXL);
}

}  // namespace writers

#include "writers/reduced.hpp"

#include <cstdio>
#include <string>

#include "record/units.hpp"
#include "writers/rows.hpp"

namespace writers {

namespace {

using record::Layout;

const Layout COUNT{"I6"};
const Layout STATUS{"30I4"};
const Layout PROXIMITY_ROW{"I6, 1X, A8, 1X, (T17, 10E16.8)"};
const Layout COUNT_LINE{R"(" Number of locations without missing cells", I5)"};
const Layout PROXIMITY_TITLE{R"(" Reduced Proximity Matrix")"};
const Layout PROXIMITY_HEADER{R"L("  NLNA LocName   PII'((I1=1,NLC),I2=1,I1))")L"};
const Layout GENOTYPE_TITLE{R"(" Reduced Genotype Comparisions Matrix")"};
const Layout GENOTYPE_HEADER{R"L("     GenComp  EII'((I1=1,NLC),I2=1,I1))")L"};
const Layout LOCATION_TITLE{R"(" Reduced Location Comparisions Matrix")"};
const Layout LOCATION_HEADER{R"L("     LocComp  ZII'((I1=1,NLC),I2=1,I1))")L"};
const Layout YEAR_TITLE{R"(" Reduced Year Comparisions Matrix")"};
const Layout YEAR_HEADER{R"L("    YearComp  KII'((I1=1,NLC),I2=1,I1))")L"};

void write_count_rows(const Layout& title, const Layout& header, Ints T, Ints marginal, std::int32_t NLC) {
  auto& elm = record::units().elm;
  elm.write(title);
  elm.write(header);
  for (std::int32_t i = 1; i <= NLC; ++i)
    elm.write(COUNT_ROW, {i, marginal[i - 1], T.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
}

}  // namespace

void WRREDU(Reals PII, Ints LFLAG, Ints EII, Ints g_com, Ints ZII, Ints l_com, Ints KII, Ints y_com,
            Names locations2, std::int32_t /*NTM*/, std::int32_t MAXL, std::int32_t NLC, const record::Name& year) {
  // One pass in place. A cell stays exactly when both its locations are
  // retained, so every reduced row belongs to the location whose name it
  // carries even where screening has left an empty cell between retained
  // locations; such cells, and counts left with dropped locations, are
  // reported.
  std::size_t m = 0, k = 0, s = 0;
  std::int64_t empty = 0, stray = 0;
  for (std::int32_t i = 1; i <= MAXL; ++i) {
    const std::size_t oi = static_cast<std::size_t>(i - 1);
    if (LFLAG[oi] <= 0) {
      for (std::int32_t j = 1; j <= i; ++j, ++s) stray += KII[s] != 0;
      continue;
    }
    locations2[m] = locations2[oi];
    g_com[m] = g_com[oi];
    l_com[m] = l_com[oi];
    y_com[m] = y_com[oi];
    ++m;
    for (std::int32_t j = 1; j <= i; ++j, ++s) {
      if (LFLAG[static_cast<std::size_t>(j - 1)] > 0) {
        empty += KII[s] == 0;
        PII[k] = PII[s];
        EII[k] = EII[s];
        ZII[k] = ZII[s];
        KII[k] = KII[s];
        ++k;
      } else {
        stray += KII[s] != 0;
      }
    }
  }
  if (empty > 0 || stray > 0) {
    std::string msg = "proxscreen: warning: year \"" + record::quote_text(std::string_view(year.data(), 8)) +
                      "\": " + std::to_string(empty) + " empty cells between retained locations, " +
                      std::to_string(stray) +
                      " non-empty cells of dropped locations; the reduced matrices keep whole locations\n";
    std::fputs(msg.c_str(), stderr);
  }

  auto& u = record::units();
  u.ema.write(COUNT, {NLC});
  u.ema.write(STATUS, {LFLAG.first(static_cast<std::size_t>(MAXL))});
  for (std::int32_t i = 1; i <= NLC; ++i)
    u.ema.write(PROXIMITY_ROW, {i, locations2[i - 1], PII.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});

  u.elm.write(COUNT_LINE, {NLC});
  u.elm.write(PROXIMITY_TITLE);
  u.elm.write(PROXIMITY_HEADER);
  for (std::int32_t i = 1; i <= NLC; ++i)
    u.elm.write(PROXIMITY_ROW, {i, locations2[i - 1], PII.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
  write_count_rows(GENOTYPE_TITLE, GENOTYPE_HEADER, EII, g_com, NLC);
  write_count_rows(LOCATION_TITLE, LOCATION_HEADER, ZII, l_com, NLC);
  write_count_rows(YEAR_TITLE, YEAR_HEADER, KII, y_com, NLC);
}

}  // namespace writers

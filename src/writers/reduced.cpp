/*
 * Cuts a year's triangles down to the locations with a positive status, then prints the result.
 * pack_retained moves cells, marginals and names to the front of their own arrays;
 * write_reduced_matrices reads those leading parts, so packing comes first. The writer takes its
 * row count from year.retained, which packing does not set, so it must equal the number of
 * positive statuses.
 */
#include "writers/reduced.hpp"

#include "writers/rows.hpp"

namespace writers {

namespace {

using matrices::Ints;
using record::Layout;

const Layout COUNT{"I6"};
const Layout STATUS{"30I4"};
// Number, name and blanks fill columns 1 to 16, so values start at column 17 on continuation
// records too.
const Layout PROXIMITY_ROW{"I6, 1X, A8, 1X, (T17, 10E16.8)"};
const Layout COUNT_LINE{R"(" Number of locations without missing cells", I5)"};
const Layout PROXIMITY_TITLE{R"(" Reduced Proximity Matrix")"};
// The delimiter L is needed because the text contains a parenthesis followed by a quote, which
// would end a plain raw string.
const Layout PROXIMITY_HEADER{R"L("  NLNA LocName   PII'((I1=1,NLC),I2=1,I1))")L"};
// "Comparisions" is the listing's own spelling, kept as users know it.
const Layout GENOTYPE_TITLE{R"(" Reduced Genotype Comparisions Matrix")"};
const Layout GENOTYPE_HEADER{R"L("     GenComp  EII'((I1=1,NLC),I2=1,I1))")L"};
const Layout LOCATION_TITLE{R"(" Reduced Location Comparisions Matrix")"};
const Layout LOCATION_HEADER{R"L("     LocComp  ZII'((I1=1,NLC),I2=1,I1))")L"};
const Layout YEAR_TITLE{R"(" Reduced Year Comparisions Matrix")"};
const Layout YEAR_HEADER{R"L("    YearComp  KII'((I1=1,NLC),I2=1,I1))")L"};

void write_titled_rows(const Layout& title, const Layout& header, const matrices::CountTriangle& counts,
                       std::int32_t NLC, record::OutStream& elm) {
  elm.write(title);
  elm.write(header);
  write_count_rows(counts, NLC, elm);
}

}  // namespace

CellsLeftBehind pack_retained(matrices::YearState& year, matrices::Names locations2) {
  // One pass in place. A cell stays exactly when both its locations are
  // retained, so every reduced row belongs to the location whose name it
  // carries even where screening has left an empty cell between retained
  // locations; such cells, and counts left with dropped locations, are
  // counted for the job to report.
  const matrices::Reals PII = year.proximity;
  const Ints EII = year.genotype.cells, ZII = year.location.cells, KII = year.year.cells;
  const Ints g_com = year.genotype.marginal, l_com = year.location.marginal, y_com = year.year.marginal;
  const Ints LFLAG = year.status;
  const std::int32_t MAXL = year.maxl;
  // s reads the old triangle while k and m mark the next free cell and location; neither passes
  // its read position, so no unread value is overwritten. Statuses 1, 0, 1 move cells 0, 3 and 5
  // to 0, 1 and 2.
  std::size_t m = 0, k = 0, s = 0;
  CellsLeftBehind left;
  for (std::int32_t i = 1; i <= MAXL; ++i) {
    const std::size_t oi = static_cast<std::size_t>(i - 1);
    if (LFLAG[oi] <= 0) {
      // s must step over the dropped row too, or later rows would be read from the wrong cells.
      for (std::int32_t j = 1; j <= i; ++j, ++s) left.filled_of_dropped += KII[s] != 0;
      continue;
    }
    locations2[m] = locations2[oi];
    g_com[m] = g_com[oi];
    l_com[m] = l_com[oi];
    y_com[m] = y_com[oi];
    ++m;
    for (std::int32_t j = 1; j <= i; ++j, ++s) {
      if (LFLAG[static_cast<std::size_t>(j - 1)] > 0) {
        left.empty_between_retained += KII[s] == 0;
        PII[k] = PII[s];
        EII[k] = EII[s];
        ZII[k] = ZII[s];
        KII[k] = KII[s];
        ++k;
      } else {
        left.filled_of_dropped += KII[s] != 0;
      }
    }
  }
  return left;
}

void write_reduced_matrices(const matrices::YearState& year, std::span<const record::Name> locations2,
                            record::OutStream& ema, record::OutStream& elm) {
  const matrices::Reals PII = year.proximity;
  const std::int32_t NLC = year.retained;
  ema.write(COUNT, {NLC});
  // The statuses are not packed: they cover all maxl original locations, 30 to a record.
  ema.write(STATUS, {year.status.first(static_cast<std::size_t>(year.maxl))});
  // Packed rows lie end to end, so row_start takes the reduced number.
  for (std::int32_t i = 1; i <= NLC; ++i)
    ema.write(PROXIMITY_ROW, {i, locations2[i - 1], PII.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});

  elm.write(COUNT_LINE, {NLC});
  elm.write(PROXIMITY_TITLE);
  elm.write(PROXIMITY_HEADER);
  for (std::int32_t i = 1; i <= NLC; ++i)
    elm.write(PROXIMITY_ROW, {i, locations2[i - 1], PII.subspan(matrices::row_start(i), static_cast<std::size_t>(i))});
  write_titled_rows(GENOTYPE_TITLE, GENOTYPE_HEADER, year.genotype, NLC, elm);
  write_titled_rows(LOCATION_TITLE, LOCATION_HEADER, year.location, NLC, elm);
  write_titled_rows(YEAR_TITLE, YEAR_HEADER, year.year, NLC, elm);
}

}  // namespace writers

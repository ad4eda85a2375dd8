#include "job/workspace.hpp"

#include <algorithm>

#include "job/driver.hpp"
#include "record/units.hpp"

namespace job {

namespace {

using record::Layout;

const Layout HEADER_BLOCK{
    R"(" Maximum number of years in data set             (MAXY) = ", I6, /, )"
    R"(" Maximum number of locations in data set         (MAXL) = ", I6, /, )"
    R"(" Maximum number of genotypes in data set         (MAXG) = ", I6, /, )"
    R"(" Year sequential analyses starts                  (IYS) = ", I6, /, )"
    R"(" Year sequential analyses finishes                (IYF) = ", I6, /, )"
    R"(" Number of years in analysis                      (NYA) = ", I6, /, )"
    R"(" Number of elements in LxL upper triagular matrix (NTM) = ", I6)"};
const Layout HEADER_RECORD{"10I6"};
const Layout NEGATIVE_VALUE{R"(A, " IN THE PRX HEADER IS NEGATIVE:", I12)"};
const Layout DZ_MESSAGE{R"(" INCREASE DIMENSION OF DZ ARRAY TO", I8)"};
const Layout Z_MESSAGE{R"(" INCREASE DIMENSION OF Z ARRAY TO", I8)"};
const Layout MZ_MESSAGE{R"(" INCREASE DIMENSION OF MZ ARRAY TO", I8)"};
const Layout AZ_MESSAGE{R"(" INCREASE DIMENSION OF AZ ARRAY TO", I8)"};
const Layout DIMENSION_REPORT{
    R"(/, " DIMENSIONS OF ARRAYS:", /, )"
    R"(" PRESENT DIMENSIONS:  DZ=", I6, " Z=", I6, " MZ=", I6, " AZ=", I6, /, )"
    R"(" DIMENSIONS REQUIRED: DZ=", I6, " Z=", I6, " MZ=", I6, " AZ=", I6)"};

}  // namespace

void DIMCHK(std::span<double> DZ, std::span<float> Z, std::span<std::int32_t> MZ,
            std::span<record::Name> AZ, std::int32_t capDZ, std::int32_t capZ, std::int32_t capMZ,
            std::int32_t capAZ) {
  auto& u = record::units();
  char flag = 'N';

  std::int32_t MAXY = 0, MAXL = 0, MAXG = 0, IYS = 0, IYF = 0;
  u.prx.read_free({MAXY, MAXL, MAXG, IYS, IYF});

  // Everything derived from the header is computed wide enough that nothing
  // wraps; a value too wide for its field shows as asterisks.
  const std::int64_t NYA = std::int64_t{IYF} - IYS + 1;
  const std::int64_t NTM = std::int64_t{MAXL} * (std::int64_t{MAXL} + 1) / 2;

  u.elm.write(HEADER_BLOCK, {MAXY, MAXL, MAXG, IYS, IYF, NYA, NTM});
  u.ema.write(HEADER_RECORD, {MAXY, MAXL, MAXG, IYS, IYF, NYA, NTM});
  u.mae.write(HEADER_RECORD, {MAXY, MAXL, MAXG, IYS, IYF, NYA, NTM});

  // A negative count would place the partitions before the start of their
  // arrays, whatever the capacity tests say.
  const std::pair<std::string_view, std::int32_t> counts[] = {{" MAXY", MAXY}, {" MAXL", MAXL}, {" MAXG", MAXG}};
  for (const auto& [label, value] : counts) {
    if (value < 0) {
      u.con.write(NEGATIVE_VALUE, {label, value});
      flag = 'Y';
    }
  }

  const std::int64_t needDZ = NTM + 1;
  const std::int64_t needZ = 1;
  const std::int64_t needMZ = 3 * NTM + 4 * std::int64_t{MAXL} + 1;
  const std::int64_t needAZ = std::int64_t{MAXY} + 2 * std::int64_t{MAXL} + MAXG + 1;

  if (needDZ > capDZ) {
    u.con.write(DZ_MESSAGE, {needDZ});
    flag = 'Y';
  } else if (needDZ > 0) {
    std::fill_n(DZ.begin(), needDZ, 0.0);
  }
  if (capZ < needZ) {
    u.con.write(Z_MESSAGE, {needZ});
    flag = 'Y';
  } else {
    Z[0] = 0.0f;
  }
  if (needMZ > capMZ) {
    u.con.write(MZ_MESSAGE, {needMZ});
    flag = 'Y';
  } else if (needMZ > 0) {
    std::fill_n(MZ.begin(), needMZ, 0);
  }
  if (needAZ > capAZ) {
    u.con.write(AZ_MESSAGE, {needAZ});
    flag = 'Y';
  } else if (needAZ > 0) {
    std::fill_n(AZ.begin(), needAZ, record::Name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
  }

  u.con.write(DIMENSION_REPORT, {capDZ, capZ, capMZ, capAZ, needDZ, needZ, needMZ, needAZ});
  u.elm.write(DIMENSION_REPORT, {capDZ, capZ, capMZ, capAZ, needDZ, needZ, needMZ, needAZ});

  if (flag == 'Y') return;

  // The partitions, each a contiguous run of its array.
  const std::size_t ntm = static_cast<std::size_t>(NTM);
  const std::size_t L = static_cast<std::size_t>(MAXL);
  const std::size_t Y = static_cast<std::size_t>(MAXY);
  const std::size_t G = static_cast<std::size_t>(MAXG);
  JOBRUN(DZ.subspan(0, ntm), MZ.subspan(0, ntm), MZ.subspan(ntm, ntm), MZ.subspan(2 * ntm, ntm),
         MZ.subspan(3 * ntm, L), MZ.subspan(3 * ntm + L, L), MZ.subspan(3 * ntm + 2 * L, L),
         MZ.subspan(3 * ntm + 3 * L, L), AZ.subspan(0, Y), AZ.subspan(Y, L), AZ.subspan(Y + L, G),
         AZ.subspan(Y + L + G, L), MAXY, MAXL, MAXG, IYS, IYF, static_cast<std::int32_t>(NYA),
         static_cast<std::int32_t>(NTM));
}

}  // namespace job

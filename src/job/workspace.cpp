#include "job/workspace.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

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

// The largest count in [0, 2^31) that `fits`, which holds up to some count
// and not beyond it; -1 when not even 0 fits.
template <class Fits>
std::int64_t largest(Fits fits) {
  if (!fits(0)) return -1;
  std::int64_t lo = 0, hi = std::int64_t{1} << 31;  // fits(lo), and nothing from hi on counts
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (fits(mid) ? lo : hi) = mid;
  }
  return lo;
}

}  // namespace

Needs needs(const Dimensions& d) {
  const std::int64_t L = d.maxl;
  const std::int64_t ntm = L * (L + 1) / 2;
  return {ntm + 1, 1, 3 * ntm + 4 * L + 1, std::int64_t{d.maxy} + 2 * L + d.maxg + 1};
}

bool fits(const Needs& n, const Capacities& caps) {
  return n.dz <= caps.dz && n.z <= caps.z && n.mz <= caps.mz && n.az <= caps.az;
}

std::int64_t largest_location_count(const Capacities& caps, std::int64_t years, std::int64_t genotypes) {
  return largest([&](std::int64_t l) {
    return fits(needs(matrices::dimensions(static_cast<std::int32_t>(years), static_cast<std::int32_t>(l),
                                           static_cast<std::int32_t>(genotypes), 0, 0)),
                caps);
  });
}

Sizing size_workspace(record::JobFiles& files, record::OutStream& con, Workspace& workspace) {
  Sizing sizing;
  std::int32_t maxy = 0, maxl = 0, maxg = 0, iys = 0, iyf = 0;
  record::restate_end_of_file([&] { files.prx.read_free({maxy, maxl, maxg, iys, iyf}); },
                              [&](const record::RecordError&) {
                                const std::size_t got = files.prx.reached_at_end();
                                return std::string("the PRX file ends in its header (MAXY, MAXL, MAXG, IYS, IYF), ") +
                                       (got == 0 ? "before the first value" : "after " + std::to_string(got) + " of its 5 values");
                              });
  // A count derived too wide for its field shows as asterisks.
  const Dimensions& h = sizing.dims = matrices::dimensions(maxy, maxl, maxg, iys, iyf);
  Refusal& refusal = sizing.refusal;

  files.elm.write(HEADER_BLOCK, {h.maxy, h.maxl, h.maxg, h.iys, h.iyf, h.nya, h.ntm});
  files.ema.write(HEADER_RECORD, {h.maxy, h.maxl, h.maxg, h.iys, h.iyf, h.nya, h.ntm});
  files.mae.write(HEADER_RECORD, {h.maxy, h.maxl, h.maxg, h.iys, h.iyf, h.nya, h.ntm});

  refusal.prx = h;
  refusal.file = files.prx.name();
  refusal.record = files.prx.value_record();

  // A negative count would place the partitions before the start of their
  // arrays, whatever the capacity tests say.
  const std::pair<std::string_view, std::int32_t> counts[] = {{" MAXY", h.maxy}, {" MAXL", h.maxl}, {" MAXG", h.maxg}};
  for (const auto& [label, value] : counts) {
    if (value >= 0) continue;
    con.write(NEGATIVE_VALUE, {label, value});
    refusal.kind = Refusal::Kind::NegativeDimension;
  }

  const Needs need = needs(refusal.prx);
  const auto too_small = [&] {
    if (refusal.kind == Refusal::Kind::None) refusal.kind = Refusal::Kind::Capacity;
  };
  if (need.dz > kCapDZ) {
    con.write(DZ_MESSAGE, {need.dz});
    too_small();
  } else if (need.dz > 0) {
    std::fill_n(workspace.DZ.get(), need.dz, 0.0);
  }
  if (kCapZ < need.z) {
    con.write(Z_MESSAGE, {need.z});
    too_small();
  }
  if (need.mz > kCapMZ) {
    con.write(MZ_MESSAGE, {need.mz});
    too_small();
  } else if (need.mz > 0) {
    std::fill_n(workspace.MZ.get(), need.mz, 0);
  }
  if (need.az > kCapAZ) {
    con.write(AZ_MESSAGE, {need.az});
    too_small();
  } else if (need.az > 0) {
    std::fill_n(workspace.AZ.get(), need.az, record::Name{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
  }

  const std::int32_t cap[] = {kCapDZ, kCapZ, kCapMZ, kCapAZ};
  con.write(DIMENSION_REPORT, {cap[0], cap[1], cap[2], cap[3], need.dz, need.z, need.mz, need.az});
  files.elm.write(DIMENSION_REPORT, {cap[0], cap[1], cap[2], cap[3], need.dz, need.z, need.mz, need.az});
  return sizing;
}

matrices::YearState year_state(Workspace& workspace, const Dimensions& dims) {
  const std::size_t ntm = static_cast<std::size_t>(dims.ntm);
  const std::size_t L = static_cast<std::size_t>(dims.maxl);
  const std::span<std::int32_t> MZ(workspace.MZ.get(), kCapMZ);
  matrices::YearState year;
  year.maxl = dims.maxl;
  year.proximity = std::span<double>(workspace.DZ.get(), ntm);
  year.genotype = {MZ.subspan(0, ntm), MZ.subspan(3 * ntm, L)};
  year.location = {MZ.subspan(ntm, ntm), MZ.subspan(3 * ntm + L, L)};
  year.year = {MZ.subspan(2 * ntm, ntm), MZ.subspan(3 * ntm + 2 * L, L)};
  year.status = MZ.subspan(3 * ntm + 3 * L, L);
  return year;
}

matrices::NameTables name_tables(Workspace& workspace, const Dimensions& dims) {
  const std::size_t L = static_cast<std::size_t>(dims.maxl);
  const std::size_t Y = static_cast<std::size_t>(dims.maxy);
  const std::size_t G = static_cast<std::size_t>(dims.maxg);
  const std::span<record::Name> AZ(workspace.AZ.get(), kCapAZ);
  return {AZ.subspan(0, Y), AZ.subspan(Y, L), AZ.subspan(Y + L, G), AZ.subspan(Y + L + G, L)};
}

}  // namespace job

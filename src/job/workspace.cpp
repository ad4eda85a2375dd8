#include "job/workspace.hpp"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>
#include <utility>

#include "system/system.hpp"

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
const Layout DIMENSION_REPORT{
    R"(/, " DIMENSIONS OF ARRAYS:", /, )"
    R"(" PRESENT DIMENSIONS:  DZ=", I6, " Z=", I6, " MZ=", I6, " AZ=", I6, /, )"
    R"(" DIMENSIONS REQUIRED: DZ=", I6, " Z=", I6, " MZ=", I6, " AZ=", I6)"};

constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

// a * b + c for counts of 0 or more, saturating at kNoLimit.
std::int64_t saturating(std::int64_t a, std::int64_t b, std::int64_t c) {
  if (a < 0 || b < 0 || c < 0) return 0;
  // Dividing first tests the product without forming one that overflows. A saturated `c` leaves no
  // room, so the result stays at kNoLimit through a chain of such sums.
  if (b != 0 && a > (kNoLimit - c) / b) return kNoLimit;
  return a * b + c;
}

// `n` elements of T, all bits zero (0, 0.0, names of NUL bytes), or null;
// the pages of a large array come from the system already cleared and cost
// memory only once written. Every name is written whole when the NAQ file
// is read, before anything reads it.
template <class T>
T* cleared(std::int64_t n) noexcept {
  // A count of 0, as for the copies of a job with no locations, still asks for one element: calloc
  // may answer an empty request with null, which allocate would read as failure.
  const auto count = static_cast<std::size_t>(std::max<std::int64_t>(n, 1));
  T* const p = static_cast<T*>(std::calloc(count, sizeof(T)));
  if (p != nullptr) sys::prefer_large_pages(p, count * sizeof(T));
  return p;
}

}  // namespace

matrices::Capacities capacities_for(const WorkspaceSetting& setting, const matrices::Needs& need) {
  matrices::Capacities caps = setting.capacities;
  if (setting.sized_to_job) {
    caps.dz = std::max(caps.dz, need.dz);
    caps.z = std::max(caps.z, need.z);
    caps.mz = std::max(caps.mz, need.mz);
    caps.az = std::max(caps.az, need.az);
  }
  return caps;
}

std::int64_t storage_bytes(const matrices::Needs& need) {
  std::int64_t bytes = saturating(need.dz, sizeof(double), 0);
  bytes = saturating(need.mz, sizeof(std::int32_t), bytes);
  return saturating(need.az, sizeof(record::Name), bytes);
}

std::int64_t memory_limit(const WorkspaceSetting& setting) {
  if (setting.memory_limit > 0) return setting.memory_limit;
  const std::uint64_t available = sys::available_memory();
  return available == 0 || available > static_cast<std::uint64_t>(kNoLimit) ? kNoLimit
                                                                              : static_cast<std::int64_t>(available);
}

bool Workspace::allocate(const matrices::Needs& need) noexcept {
  *this = Workspace();
  dz_.reset(cleared<double>(need.dz));
  mz_.reset(cleared<std::int32_t>(need.mz));
  az_.reset(cleared<record::Name>(need.az));
  if (!dz_ || !mz_ || !az_) {
    *this = Workspace();
    return false;
  }
  dz_size_ = static_cast<std::size_t>(need.dz);
  mz_size_ = static_cast<std::size_t>(need.mz);
  az_size_ = static_cast<std::size_t>(need.az);
  return true;
}

namespace {

matrices::Dimensions read_header(record::InStream& prx) {
  std::int32_t maxy = 0, maxl = 0, maxg = 0, iys = 0, iyf = 0;
  record::restate_end_of_file([&] { prx.read_free({maxy, maxl, maxg, iys, iyf}); },
                              [&](const record::RecordError&) {
                                const std::size_t got = prx.reached_at_end();
                                return std::string("the PRX file ends in its header (MAXY, MAXL, MAXG, IYS, IYF), ") +
                                       (got == 0 ? "before the first value" : "after " + std::to_string(got) + " of its 5 values");
                              });
  // A count derived too wide for its field shows as asterisks.
  return matrices::dimensions(maxy, maxl, maxg, iys, iyf);
}

}  // namespace

Sizing size_workspace(JobStreams& files, record::OutStream& con, const WorkspaceSetting& setting,
                      const AddedMemory& added, Workspace& workspace) {
  Sizing sizing;
  const matrices::Dimensions& h = sizing.dims = read_header(files.prx);
  files.elm.write(HEADER_BLOCK, {h.maxy, h.maxl, h.maxg, h.iys, h.iyf, h.nya, h.ntm});
  files.ema.write(HEADER_RECORD, {h.maxy, h.maxl, h.maxg, h.iys, h.iyf, h.nya, h.ntm});
  files.mae.write(HEADER_RECORD, {h.maxy, h.maxl, h.maxg, h.iys, h.iyf, h.nya, h.ntm});

  const matrices::Needs need = matrices::needs(h);
  const diagnostics::HeaderTest test{files.prx.name(), files.prx.value_record(), h, capacities_for(setting, need)};
  // A negative count would place the partitions before the start of their
  // arrays, whatever the capacity tests say.
  sizing.refusal = diagnostics::refuse_header(test, con);
  // Arrays that fit their capacities are tested against the memory the job
  // may take before any of it is asked for, then allocated, cleared, once.
  if (!sizing.refusal) {
    diagnostics::MemoryTest memory;
    memory.storage = storage_bytes(need);
    if (added) {
      memory.added = added(h);
      memory.storage = saturating(1, memory.added, memory.storage);
    }
    memory.limit = memory_limit(setting);
    memory.limit_set = setting.memory_limit > 0;
    if (memory.storage > memory.limit) {
      sizing.refusal = diagnostics::refuse_memory(test, memory, con);
    } else if (!workspace.allocate(need)) {
      memory.not_provided = true;
      sizing.refusal = diagnostics::refuse_memory(test, memory, con);
    } else {
      sizing.memory_left = memory.limit - memory.storage;
    }
  }
  const matrices::Capacities& cap = test.capacities;
  con.write(DIMENSION_REPORT, {cap.dz, cap.z, cap.mz, cap.az, need.dz, need.z, need.mz, need.az});
  files.elm.write(DIMENSION_REPORT, {cap.dz, cap.z, cap.mz, cap.az, need.dz, need.z, need.mz, need.az});
  return sizing;
}

matrices::YearState year_state(const Workspace& workspace, const matrices::Dimensions& dims) {
  const std::size_t ntm = static_cast<std::size_t>(dims.ntm);
  const std::size_t L = static_cast<std::size_t>(dims.maxl);
  const std::span<std::int32_t> MZ = workspace.MZ();
  matrices::YearState year;
  year.maxl = dims.maxl;
  year.proximity = workspace.DZ().first(ntm);
  year.genotype = {MZ.subspan(0, ntm), MZ.subspan(3 * ntm, L)};
  year.location = {MZ.subspan(ntm, ntm), MZ.subspan(3 * ntm + L, L)};
  year.year = {MZ.subspan(2 * ntm, ntm), MZ.subspan(3 * ntm + 2 * L, L)};
  year.status = MZ.subspan(3 * ntm + 3 * L, L);
  return year;
}

matrices::NameTables name_tables(const Workspace& workspace, const matrices::Dimensions& dims) {
  const std::size_t L = static_cast<std::size_t>(dims.maxl);
  const std::size_t Y = static_cast<std::size_t>(dims.maxy);
  const std::size_t G = static_cast<std::size_t>(dims.maxg);
  const std::span<record::Name> AZ = workspace.AZ();
  return {AZ.subspan(0, Y), AZ.subspan(Y, L), AZ.subspan(Y + L, G), AZ.subspan(Y + L + G, L)};
}

}  // namespace job

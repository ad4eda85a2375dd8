#include "diagnostics/refusals.hpp"

#include <cstdio>
#include <iterator>
#include <limits>
#include <vector>

#include "record/layout.hpp"
#include "record/record_error.hpp"

namespace diagnostics {

namespace {

using record::Layout;

const Layout NEGATIVE_VALUE{R"(A, " IN THE PRX HEADER IS NEGATIVE:", I12)"};
const Layout DZ_MESSAGE{R"(" INCREASE DIMENSION OF DZ ARRAY TO", I8)"};
const Layout Z_MESSAGE{R"(" INCREASE DIMENSION OF Z ARRAY TO", I8)"};
const Layout MZ_MESSAGE{R"(" INCREASE DIMENSION OF MZ ARRAY TO", I8)"};
const Layout AZ_MESSAGE{R"(" INCREASE DIMENSION OF AZ ARRAY TO", I8)"};
const Layout MEMORY_MESSAGE{"A"};
const Layout SEPARATOR{"()"};
const Layout YEARS_MISMATCH{R"(" No. years specified not the same as in *.NAQ file")"};
const Layout LOCATIONS_MISMATCH{R"(" No. locations specified not the same as in *.NAQ file")"};
const Layout GENOTYPES_MISMATCH{R"(" No. genotypes specified not the same as in *.NAQ file")"};

constexpr std::string_view kKind = "job refused";
constexpr std::int64_t kNoLimit = std::numeric_limits<std::int64_t>::max();

std::string counted(std::int64_t n, std::string_view one, std::string_view many) {
  std::string s = std::to_string(n);
  s += ' ';
  s += n == 1 || n == -1 ? one : many;
  return s;
}

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
  std::string s;
  for (std::size_t k = 0; k < items.size(); ++k) {
    if (k > 0) s += k + 1 == items.size() ? " and " : ", ";
    s += items[k];
  }
  return s;
}

struct Count {
  std::string_view label;  // as the header report names it
  std::string_view one, many;
  std::int32_t matrices::Dimensions::*value;
};
constexpr Count kCounts[] = {
    {"MAXY", "year", "years", &matrices::Dimensions::maxy},
    {"MAXL", "location", "locations", &matrices::Dimensions::maxl},
    {"MAXG", "genotype", "genotypes", &matrices::Dimensions::maxg},
};

}  // namespace

std::string workspace_refusal(std::string_view prx_file, std::int64_t record, const matrices::Dimensions& dims,
                              const matrices::Capacities& caps) {
  std::vector<std::string> negative;
  for (const Count& c : kCounts) {
    const std::int64_t v = dims.*c.value;
    if (v < 0) negative.push_back(std::string(c.label) + " = " + std::to_string(v) + " (" + std::string(c.many) + ')');
  }
  if (!negative.empty()) {
    return record::message_line(prx_file, record, kKind,
                        std::string(negative.size() == 1 ? "a negative count" : "negative counts") +
                            " in the PRX header: " + listed(negative) + "; a count is 0 or more");
  }

  struct Test {
    std::string_view array;
    std::int64_t need, capacity;
  };
  const matrices::Needs need = matrices::needs(dims);
  const Test tests[] = {{"DZ", need.dz, caps.dz}, {"Z", need.z, caps.z}, {"MZ", need.mz, caps.mz}, {"AZ", need.az, caps.az}};
  std::vector<std::string> short_of;
  for (const Test& t : tests) {
    if (t.need > t.capacity)
      short_of.push_back(std::string(t.array) + " needs " + std::to_string(t.need) + " and has " +
                         std::to_string(t.capacity));
  }
  if (short_of.empty()) return {};

  std::string detail = "workspace too small:";
  for (std::size_t k = 0; k < short_of.size(); ++k) detail += (k == 0 ? " " : ", ") + short_of[k];
  detail += "; ";
  const std::int64_t most = matrices::largest_location_count(caps, dims.maxy, dims.maxg);
  // Say what the years and genotypes have to do with it only when their names
  // are what lowers the limit.
  const bool names_bind = most < matrices::largest_location_count(caps, 0, 0);
  const std::string beside = counted(dims.maxy, "year", "years") + " and " +
                             counted(dims.maxg, "genotype", "genotypes");
  if (most < 0) {
    detail += beside + " leave no room for locations in the present workspace";
  } else {
    detail += "at most " + counted(most, "location", "locations");
    if (names_bind) detail += " beside " + beside;
    detail += " with the present workspace, and this job has " + std::to_string(dims.maxl);
  }
  detail += "; run with --workspace auto to size the workspace to this job";
  return record::message_line(prx_file, record, kKind, detail);
}

std::string amount_of_memory(std::int64_t bytes) {
  if (bytes == std::numeric_limits<std::int64_t>::max()) return "more than 8 EiB";
  std::string s = std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
  if (bytes < 1024) return s;
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double v = static_cast<double>(bytes) / 1024.0;
  std::size_t u = 0;
  while (v >= 1024.0 && u + 1 < std::size(kUnits)) {
    v /= 1024.0;
    ++u;
  }
  char shown[32];
  std::snprintf(shown, sizeof shown, " (%.1f %s)", v, kUnits[u]);
  return s + shown;
}

std::string memory_refusal(std::string_view prx_file, std::int64_t record, const MemoryTest& m) {
  std::string detail = m.added == 0 ? "not enough memory: the workspace of this job needs " + amount_of_memory(m.storage)
                                    : "not enough memory: this job needs " + amount_of_memory(m.storage) + ", " +
                                          (m.storage == kNoLimit ? std::string("of which ")
                                                                 : amount_of_memory(m.storage - m.added) +
                                                                       " for its workspace and ") +
                                          amount_of_memory(m.added) + " for its tables and report";
  const std::string limit = m.limit == kNoLimit ? "no memory limit in force"
                                                : "the memory limit allows " + amount_of_memory(m.limit) +
                                                      (m.limit_set ? ", as --memory-limit sets it"
                                                                   : ", the machine's available memory");
  if (m.not_provided) {
    detail += ", which the system could not provide; " + limit;
  } else {
    detail += (m.added == 0 ? " and " : "; ") + limit;
  }
  return record::message_line(prx_file, record, kKind, detail);
}

std::string count_refusal(std::string_view naq_file, std::int64_t record, const matrices::Dimensions& prx,
                          const matrices::Dimensions& naq) {
  std::vector<std::string> given, header;
  for (const Count& c : kCounts) {
    if (naq.*c.value == prx.*c.value) continue;
    given.push_back(counted(naq.*c.value, c.one, c.many));
    header.push_back(std::to_string(prx.*c.value) + " (" + std::string(c.label) + ')');
  }
  if (given.empty()) return {};
  return record::message_line(naq_file, record, kKind,
                      "the NAQ file gives " + listed(given) + ", the PRX header " + listed(header));
}

std::optional<Refusal> refuse_header(const HeaderTest& h, record::OutStream& console) {
  const std::pair<std::string_view, std::int32_t> counts[] = {
      {" MAXY", h.dims.maxy}, {" MAXL", h.dims.maxl}, {" MAXG", h.dims.maxg}};
  bool negative = false;
  for (const auto& [label, value] : counts) {
    if (value >= 0) continue;
    console.write(NEGATIVE_VALUE, {label, value});
    negative = true;
  }
  // Every array is tested, also after a negative count or a failed test.
  const matrices::Needs need = matrices::needs(h.dims);
  const std::pair<const Layout*, bool> short_of[] = {{&DZ_MESSAGE, need.dz > h.capacities.dz},
                                                     {&Z_MESSAGE, h.capacities.z < need.z},
                                                     {&MZ_MESSAGE, need.mz > h.capacities.mz},
                                                     {&AZ_MESSAGE, need.az > h.capacities.az}};
  const std::int64_t needs[] = {need.dz, need.z, need.mz, need.az};
  bool too_small = false;
  for (std::size_t k = 0; k < std::size(short_of); ++k) {
    if (!short_of[k].second) continue;
    console.write(*short_of[k].first, {needs[k]});
    too_small = true;
  }
  if (!negative && !too_small) return std::nullopt;
  return Refusal{negative ? Refusal::Kind::NegativeDimension : Refusal::Kind::Capacity,
                 workspace_refusal(h.file, h.record, h.dims, h.capacities)};
}

Refusal refuse_memory(const HeaderTest& h, const MemoryTest& m, record::OutStream& console) {
  // A storage that saturated stands for more than the largest count.
  std::string text = std::string(m.added == 0 ? " NOT ENOUGH MEMORY: THE WORKSPACE NEEDS " : " NOT ENOUGH MEMORY: THE JOB NEEDS ") +
                     (m.storage == kNoLimit ? "MORE THAN " : "") +
                     std::to_string(m.storage) + " BYTES, ";
  text += m.not_provided ? "MORE THAN THE SYSTEM CAN PROVIDE" : "THE MEMORY LIMIT IS " + std::to_string(m.limit) + " BYTES";
  console.write(MEMORY_MESSAGE, {std::string_view(text)});
  return Refusal{Refusal::Kind::Memory, memory_refusal(h.file, h.record, m)};
}

std::optional<Refusal> refuse_counts(std::string_view naq_file, std::int64_t record, const matrices::Dimensions& prx,
                                     const matrices::Dimensions& naq, record::OutStream& console,
                                     record::OutStream& elm) {
  const std::pair<bool, const Layout*> compared[3] = {{naq.maxy == prx.maxy, &YEARS_MISMATCH},
                                                     {naq.maxl == prx.maxl, &LOCATIONS_MISMATCH},
                                                     {naq.maxg == prx.maxg, &GENOTYPES_MISMATCH}};
  for (const auto& [same, message] : compared) {
    if (same) continue;
    elm.write(SEPARATOR);
    elm.write(*message);
    console.write(*message);
    return Refusal{Refusal::Kind::CountMismatch, count_refusal(naq_file, record, prx, naq)};
  }
  return std::nullopt;
}

}  // namespace diagnostics

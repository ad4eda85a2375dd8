#include "job/refusal_message.hpp"

#include <vector>

#include "job/messages.hpp"
#include "job/workspace.hpp"

namespace job {

namespace {

constexpr std::string_view kKind = "job refused";

// Needs of the arrays: the position after the last partition.
std::int64_t need_dz(std::int64_t locations) { return locations * (locations + 1) / 2 + 1; }
std::int64_t need_mz(std::int64_t locations) { return 3 * (locations * (locations + 1) / 2) + 4 * locations + 1; }
std::int64_t need_az(const Dimensions& d) { return d.years + 2 * d.locations + d.genotypes + 1; }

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

// Minus one also takes the singular, since a mismatched count may be negative: "-1 year", "0
// years", "1 year".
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
  std::int64_t Dimensions::*value;
};
constexpr Count kCounts[] = {
    {"MAXY", "year", "years", &Dimensions::years},
    {"MAXL", "location", "locations", &Dimensions::locations},
    {"MAXG", "genotype", "genotypes", &Dimensions::genotypes},
};

}  // namespace

Capacities present_workspace() { return {kCapDZ, kCapZ, kCapMZ, kCapAZ}; }

std::int64_t largest_location_count(const Capacities& caps, std::int64_t years, std::int64_t genotypes) {
  // Z holds one real whatever the job; it bounds no count.
  return largest([&](std::int64_t l) {
    return need_dz(l) <= caps.dz && need_mz(l) <= caps.mz && need_az({years, l, genotypes}) <= caps.az;
  });
}

std::string workspace_refusal(std::string_view prx_file, std::int64_t record, const Dimensions& dims,
                              const Capacities& caps) {
  std::vector<std::string> negative;
  for (const Count& c : kCounts) {
    const std::int64_t v = dims.*c.value;
    if (v < 0) negative.push_back(std::string(c.label) + " = " + std::to_string(v) + " (" + std::string(c.many) + ')');
  }
  if (!negative.empty()) {
    return message_line(prx_file, record, kKind,
                        std::string(negative.size() == 1 ? "a negative count" : "negative counts") +
                            " in the PRX header: " + listed(negative) + "; a count is 0 or more");
  }

  struct Test {
    std::string_view array;
    std::int64_t need, capacity;
  };
  const Test tests[] = {{"DZ", need_dz(dims.locations), caps.dz},
                        {"Z", 1, caps.z},
                        {"MZ", need_mz(dims.locations), caps.mz},
                        {"AZ", need_az(dims), caps.az}};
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
  const std::int64_t most = largest_location_count(caps, dims.years, dims.genotypes);
  // Say what the years and genotypes have to do with it only when their names
  // are what lowers the limit.
  const bool names_bind = most < largest_location_count(caps, 0, 0);
  const std::string beside = counted(dims.years, "year", "years") + " and " +
                             counted(dims.genotypes, "genotype", "genotypes");
  if (most < 0) {
    detail += beside + " leave no room for locations in the present workspace";
  } else {
    detail += "at most " + counted(most, "location", "locations");
    if (names_bind) detail += " beside " + beside;
    detail += " with the present workspace, and this job has " + std::to_string(dims.locations);
  }
  return message_line(prx_file, record, kKind, detail);
}

std::string count_refusal(std::string_view naq_file, std::int64_t record, const Dimensions& prx,
                          const Dimensions& naq) {
  std::vector<std::string> given, header;
  for (const Count& c : kCounts) {
    if (naq.*c.value == prx.*c.value) continue;
    given.push_back(counted(naq.*c.value, c.one, c.many));
    header.push_back(std::to_string(prx.*c.value) + " (" + std::string(c.label) + ')');
  }
  if (given.empty()) return {};
  return message_line(naq_file, record, kKind,
                      "the NAQ file gives " + listed(given) + ", the PRX header " + listed(header));
}

}  // namespace job

#include "sites/keep_list.hpp"

#include <algorithm>
#include <iterator>

#include "record/text.hpp"

namespace sites {

namespace {

// A line's text as a message shows it: cut to a readable length.
std::string shown_line(std::string_view text) {
  constexpr std::size_t kShown = 60;
  const bool cut = text.size() > kShown;
  std::string out(1, '"');
  out += record::shown_text(text.substr(0, record::whole_letters(text, kShown)));
  out += cut ? "...\"" : "\"";
  return out;
}

std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kAround = " \t\r";
  const std::size_t first = text.find_first_not_of(kAround);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(kAround) - first + 1);
}

// The number a line of digits stands for, 0 when it is no such line or too
// long to be a location number.
std::int64_t location_number(std::string_view text) {
  if (text.empty() || text.size() > 9) return 0;
  std::int64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + (c - '0');
  }
  return n;
}

bool is_retained(std::span<const std::int32_t> retained, std::int64_t loc) {
  return std::binary_search(retained.begin(), retained.end(), loc);
}

// The names a line is compared with: each location's name of the NAQ file
// and its full name, where the job has one.
struct Names {
  std::span<const record::Name> codes;
  std::span<const std::string> full;
};

// The locations whose name is `text`.
std::vector<std::int32_t> named(std::string_view text, const Names& names) {
  std::vector<std::int32_t> out;
  for (std::size_t k = 0; k < names.codes.size(); ++k) {
    const bool full = k < names.full.size() && names.full[k] == text;
    if (full || record::trim_blanks(names.codes[k]) == text) out.push_back(static_cast<std::int32_t>(k + 1));
  }
  return out;
}

std::string numbers_text(std::span<const std::int32_t> locations) {
  std::string out;
  for (std::size_t k = 0; k < locations.size(); ++k) {
    if (k > 0) out += k + 1 == locations.size() ? " and " : ", ";
    out += std::to_string(locations[k]);
  }
  return out;
}

// The retained location the text names, or 0 with `why` saying why none.
std::int32_t resolve_line(std::string_view text, const Names& names, std::span<const std::int32_t> retained,
                          std::string& why) {
  const std::int64_t number = location_number(text);
  if (is_retained(retained, number)) return static_cast<std::int32_t>(number);
  const std::vector<std::int32_t> all = named(text, names);
  std::vector<std::int32_t> kept;
  std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
               [&](std::int32_t l) { return is_retained(retained, l); });
  if (kept.size() == 1) return kept.front();
  const auto L = static_cast<std::int64_t>(names.codes.size());
  if (kept.size() > 1) {
    why = "is the name of retained locations " + numbers_text(kept) + ": give the number instead";
  } else if (!all.empty()) {
    why = "is the name of location " + numbers_text(all) + ", not retained in the last block";
  } else if (number >= 1 && number <= L) {
    why = "is location " + std::to_string(number) + " (" +
          record::shown_text(record::trim_blanks(names.codes[static_cast<std::size_t>(number - 1)])) +
          "), not retained in the last block";
  } else {
    why = "is neither a location number (1 to " + std::to_string(L) + ") nor the name of a location";
  }
  return 0;
}

}  // namespace

KeepList resolve_keep_list(std::span<const std::string_view> lines, std::span<const record::Name> names,
                           std::span<const std::int32_t> retained, std::span<const std::string> full_names) {
  KeepList out;
  const Names all{names, full_names};
  for (std::size_t k = 0; k < lines.size(); ++k) {
    const std::string_view text = trimmed(lines[k]);
    if (text.empty()) continue;
    std::string why;
    const std::int32_t loc = resolve_line(text, all, retained, why);
    if (loc == 0) {
      out.locations.clear();
      out.line = k + 1;
      out.error = shown_line(text);
      out.error += ' ';
      out.error += why;
      return out;
    }
    out.locations.push_back(loc);
  }
  std::sort(out.locations.begin(), out.locations.end());
  out.locations.erase(std::unique(out.locations.begin(), out.locations.end()), out.locations.end());
  if (out.locations.empty()) out.error = "no line names a location";
  return out;
}

}  // namespace sites

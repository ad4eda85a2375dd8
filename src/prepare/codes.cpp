#include "prepare/codes.hpp"

#include <string>
#include <unordered_set>

#include "record/text.hpp"
#include "record/values.hpp"

namespace prepare {

namespace {

bool is_control(char c) { return static_cast<unsigned char>(c) < 0x20 || c == '\x7F'; }

// The text with every control character as '?': a line end in a name
// would end its NAQ record.
std::string printable(std::string_view text) {
  std::string s(text);
  for (char& c : s) {
    if (is_control(c)) c = '?';
  }
  return s;
}

// A code as the NAQ file's reader tells it from the others: blank-filled
// to 8 bytes, so blanks at its end do not count.
std::string_view read_back(std::string_view code) {
  const std::size_t last = code.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view{} : code.substr(0, last + 1);
}

// The start of `text` in whole letters within `bytes` bytes.
std::string cut(std::string_view text, std::size_t bytes) {
  return std::string(text.substr(0, record::whole_letters(text, bytes)));
}

// The code of a name that does not fit: the name cut to 8 bytes, else with
// the smallest tail ~k that makes it free.
std::string free_code(std::string_view name, const std::unordered_set<std::string>& taken) {
  const std::string base = printable(name);
  std::string code = cut(base, record::kNameLength);
  for (int k = 2; taken.contains(std::string(read_back(code))); ++k) {
    std::string tail(1, '~');
    tail += std::to_string(k);
    code = cut(base, record::kNameLength - tail.size()) + tail;
  }
  return code;
}

}  // namespace

std::vector<std::string> name_codes(std::span<const std::string> names) {
  std::vector<std::string> codes(names.size());
  std::vector<bool> fits(names.size(), false);
  std::unordered_set<std::string> taken;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string& name = names[k];
    if (name.size() > record::kNameLength) continue;
    bool plain = true;
    for (const char c : name) plain = plain && !is_control(c);
    // Two names that differ only in blanks at their end read back alike;
    // the later one is coded as a name that does not fit.
    if (!plain || !taken.insert(std::string(read_back(name))).second) continue;
    codes[k] = name;
    fits[k] = true;
  }
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (fits[k]) continue;
    codes[k] = free_code(names[k], taken);
    taken.insert(std::string(read_back(codes[k])));
  }
  return codes;
}

std::string naq_title(std::string_view title) { return cut(printable(title), record::kTitleLength); }

}  // namespace prepare

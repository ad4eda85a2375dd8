#include "app/keep_file.hpp"

#include <cerrno>
#include <string_view>

#include "record/text.hpp"
#include "system/system.hpp"

namespace app {

namespace {

std::string cannot(const std::string& name, std::string_view what, int error) {
  std::string line = "proxscreen: ";
  line += record::escape_controls(name);
  line += ": ";
  line += what;
  line += ": ";
  line += sys::error_text(error);
  line += " (the keep file of --keep)";
  return line;
}

}  // namespace

std::string read_keep_file(const std::string& name, sites::KeepRequest& keep) {
  const sys::Opened opened = sys::open_input(name);
  if (opened.fd < 0) return cannot(name, "cannot open", opened.error);
  std::string text;
  char buffer[1 << 14];
  for (;;) {
    const sys::Moved m = sys::read(opened.fd, buffer, sizeof buffer);
    text.append(buffer, m.count);
    if (m.error != 0) {
      sys::close(opened.fd);
      return cannot(name, "read failed", m.error);
    }
    if (m.count == 0) break;
  }
  sys::close(opened.fd);
  std::string_view rest(text);
  if (rest.starts_with("\xEF\xBB\xBF")) rest.remove_prefix(3);
  keep.file = name;
  keep.lines.clear();
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    keep.lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return {};
}

}  // namespace app

// The parts of the operating-system module that are the same everywhere.

#include <cerrno>
#include <cstring>

#include "system/system.hpp"

namespace sys {

std::string error_text(int error) {
  // Open errors in the words users know from other programs, with two
  // that the system's own text leaves unclear.
  if (error == EISDIR) return "is a directory";
  if (error == EILSEQ) return "file name is not valid UTF-8";
  return std::strerror(error);
}

bool same_file(const FileId& a, const FileId& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case FileId::Kind::File:
      return a.volume == b.volume && a.index == b.index;
    case FileId::Kind::Path:
      return !a.path.empty() && a.path == b.path;
    default:
      return false;
  }
}

}  // namespace sys

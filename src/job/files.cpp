#include "job/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "record/units.hpp"

namespace job {

namespace {

using record::Fault;
using record::RecordError;
using record::Role;

constexpr Role kRoles[5] = {Role::PRX, Role::NAQ, Role::ELM, Role::EMA, Role::MAE};

// What makes two names the same file: the file itself where it exists, else
// the absolute path with its directories resolved.
struct Identity {
  bool exists = false;
  bool device = false;  // a character device such as /dev/null takes any number of writers
  dev_t dev = 0;
  ino_t ino = 0;
  std::string path;

  bool same(const Identity& o) const {
    if (exists && o.exists) return !device && dev == o.dev && ino == o.ino;
    if (!exists && !o.exists) return !path.empty() && path == o.path;
    return false;
  }
};

Identity identify(const std::string& name) {
  Identity id;
  struct stat st {};
  if (::stat(name.c_str(), &st) == 0) {
    id.exists = true;
    id.device = S_ISCHR(st.st_mode);
    id.dev = st.st_dev;
    id.ino = st.st_ino;
    return id;
  }
  // A link to a file not yet there names the file it would create.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path p = fs::absolute(name, ec);
  std::error_code absent;  // a name of nothing yet is no error here
  for (int hops = 0; hops < 40 && !ec && fs::is_symlink(fs::symlink_status(p, absent)); ++hops) {
    const fs::path target = fs::read_symlink(p, ec);
    p = target.is_absolute() ? target : p.parent_path() / target;
  }
  if (ec) return id;
  p = fs::weakly_canonical(p, ec);
  if (!ec) id.path = p.lexically_normal().string();
  return id;
}

[[noreturn]] void cannot_open(Role role, const std::string& name, const std::string& why) {
  throw RecordError(Fault::CannotOpen, role, name, 0, {}, why);
}

int open_input(Role role, const std::string& name) {
  if (name.empty()) cannot_open(role, name, "blank file name");
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) cannot_open(role, name, std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    cannot_open(role, name, "is a directory");
  }
  return fd;
}

}  // namespace

void open_files(const FileNames& typed, record::JobFiles& files, std::span<const AddedFile> added) {
  // The system takes a name up to its first NUL byte; so does every test of
  // it here.
  std::vector<std::string> names(typed.begin(), typed.end());
  std::vector<Role> roles(std::begin(kRoles), std::end(kRoles));
  for (const AddedFile& a : added) {
    names.push_back(a.name);
    roles.push_back(a.role);
  }
  for (std::string& n : names) n.resize(std::min(n.size(), n.find('\0')));
  // Inputs: must exist; a missing PRX file stops the run before the NAQ file
  // is touched.
  files.prx.attach(open_input(Role::PRX, names[0]), names[0], true);
  files.naq.attach(open_input(Role::NAQ, names[1]), names[1], true);

  // No output may be an input or another output: decided before any output
  // is created or truncated, so that no input is ever written over.
  std::vector<Identity> ids(names.size());
  for (std::size_t f = 0; f < names.size(); ++f) ids[f] = identify(names[f]);
  for (std::size_t f = 2; f < names.size(); ++f) {
    if (names[f].empty()) cannot_open(roles[f], names[f], "blank file name");
    for (std::size_t g = 0; g < f; ++g) {
      if (ids[f].same(ids[g]) || (names[f] == names[g] && !ids[f].device)) {
        std::string why = "the same file as the ";
        why += record::role_name(roles[g]);
        why += " file \"" + record::quote_text(names[g]) + '"';
        cannot_open(roles[f], names[f], why);
      }
    }
  }
  std::vector<record::OutStream*> outs = {&files.elm, &files.ema, &files.mae};
  for (const AddedFile& a : added) outs.push_back(a.stream);
  for (std::size_t f = 2; f < names.size(); ++f) {
    const int fd = ::open(names[f].c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) cannot_open(roles[f], names[f], std::strerror(errno));
    outs[f - 2]->attach(fd, names[f], true);
  }
}

}  // namespace job

#include "job/files.hpp"

#include <algorithm>
#include <vector>

#include "record/units.hpp"
#include "system/system.hpp"

namespace job {

namespace {

using record::Fault;
using record::RecordError;
using record::Role;

constexpr Role kRoles[5] = {Role::PRX, Role::NAQ, Role::ELM, Role::EMA, Role::MAE};

[[noreturn]] void cannot_open(Role role, const std::string& name, const std::string& why) {
  throw RecordError(Fault::CannotOpen, role, name, 0, {}, why);
}

}  // namespace

int open_input(Role role, const std::string& name) {
  if (name.empty()) cannot_open(role, name, "blank file name");
  const sys::Opened f = sys::open_input(name);
  if (f.fd < 0) cannot_open(role, name, sys::error_text(f.error));
  return f.fd;
}

namespace {

// Names with their first NUL and what follows cut off, as the system
// takes them.
std::string as_system_takes(const std::string& name) { return name.substr(0, name.find('\0')); }

// Refuses any of names[from..] that is blank or the same file as a name
// before it; returns the identities of all.
std::vector<sys::FileId> distinct_outputs(const std::vector<std::string>& names, const std::vector<Role>& roles,
                                          std::size_t from) {
  std::vector<sys::FileId> ids(names.size());
  for (std::size_t f = 0; f < names.size(); ++f) ids[f] = sys::identify(names[f]);
  for (std::size_t f = from; f < names.size(); ++f) {
    if (names[f].empty()) cannot_open(roles[f], names[f], "blank file name");
    for (std::size_t g = 0; g < f; ++g) {
      if (sys::same_file(ids[f], ids[g]) ||
          (names[f] == names[g] && ids[f].kind != sys::FileId::Kind::Device)) {
        std::string why = "the same file as the ";
        why += record::role_name(roles[g]);
        why += " file \"" + record::escape_controls(names[g]) + '"';
        cannot_open(roles[f], names[f], why);
      }
    }
  }
  return ids;
}

}  // namespace

void open_later(const AddedFile& file, const FileNames& typed, std::span<const AddedFile> before) {
  std::vector<std::string> names;
  std::vector<Role> roles(std::begin(kRoles), std::end(kRoles));
  for (const std::string& n : typed) names.push_back(as_system_takes(n));
  for (const AddedFile& a : before) {
    names.push_back(as_system_takes(a.name));
    roles.push_back(a.role);
  }
  names.push_back(as_system_takes(file.name));
  roles.push_back(file.role);
  distinct_outputs(names, roles, names.size() - 1);
  const sys::Opened out = sys::open_output(names.back());
  if (out.fd < 0) cannot_open(file.role, names.back(), sys::error_text(out.error));
  file.stream->attach(out.fd, names.back(), true);
}

void open_files(const FileNames& typed, record::JobFiles& files, std::span<const AddedFile> added) {
  // The system takes a name up to its first NUL byte; so does every test of
  // it here.
  std::vector<std::string> names(typed.begin(), typed.end());
  std::vector<Role> roles(std::begin(kRoles), std::end(kRoles));
  for (const AddedFile& a : added) {
    names.push_back(a.name);
    roles.push_back(a.role);
  }
  for (std::string& n : names) n = as_system_takes(n);
  // Inputs: must exist; a missing PRX file stops the run before the NAQ file
  // is touched.
  files.prx.attach(open_input(Role::PRX, names[0]), names[0], true);
  files.naq.attach(open_input(Role::NAQ, names[1]), names[1], true);

  // No output may be an input or another output: decided before any output
  // is created or truncated, so that no input is ever written over.
  const std::vector<sys::FileId> ids = distinct_outputs(names, roles, 2);
  std::vector<record::OutStream*> outs = {&files.elm, &files.ema, &files.mae};
  for (const AddedFile& a : added) outs.push_back(a.stream);
  for (std::size_t f = 2; f < names.size(); ++f) {
    const sys::Opened out = sys::open_output(names[f]);
    if (out.fd < 0) cannot_open(roles[f], names[f], sys::error_text(out.error));
    outs[f - 2]->attach(out.fd, names[f], true);
  }
}

}  // namespace job

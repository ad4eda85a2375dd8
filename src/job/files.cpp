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

int open_input(Role role, const std::string& name) {
  if (name.empty()) cannot_open(role, name, "blank file name");
  const sys::Opened f = sys::open_input(name);
  if (f.fd < 0) cannot_open(role, name, sys::error_text(f.error));
  return f.fd;
}

}  // namespace

std::string temporary_name(const std::string& name) {
  return name + ".tmp-" + std::to_string(sys::process_id());
}

void open_files(const FileNames& typed, record::JobFiles& files, std::span<AddedFile> added) {
  // The system takes a name up to its first NUL byte; so does every test of
  // it here.
  std::vector<std::string> names(typed.begin(), typed.end());
  std::vector<Role> roles(std::begin(kRoles), std::end(kRoles));
  for (AddedFile& a : added) {
    a.name.resize(std::min(a.name.size(), a.name.find('\0')));
    names.push_back(a.name);
    roles.push_back(a.role);
  }
  for (std::string& n : names) n.resize(std::min(n.size(), n.find('\0')));
  const std::size_t own_names = names.size();
  // Inputs: must exist; a missing PRX file stops the run before the NAQ file
  // is touched.
  files.prx.attach(open_input(Role::PRX, names[0]), names[0], true);
  files.naq.attach(open_input(Role::NAQ, names[1]), names[1], true);

  // No output may be an input or another output: decided before any output
  // is created or truncated, so that no input is ever written over. The
  // temporary names of the added outputs are outputs too.
  std::vector<sys::FileId> ids(names.size());
  for (std::size_t f = 0; f < names.size(); ++f) ids[f] = sys::identify(names[f]);
  for (std::size_t k = 0; k < added.size(); ++k) {
    AddedFile& a = added[k];
    a.temporary.clear();
    if (ids[5 + k].kind == sys::FileId::Kind::Device) continue;
    a.temporary = temporary_name(a.name);
    names.push_back(a.temporary);
    roles.push_back(a.role);
    ids.push_back(sys::identify(a.temporary));
  }
  for (std::size_t k = 0; k < added.size(); ++k) {
    // An added output takes its name only at the end: what would keep it
    // from doing so stops the job before it begins, as an open would.
    if (added[k].temporary.empty()) continue;
    if (const int error = sys::replaceable(added[k].name); error != 0) {
      cannot_open(added[k].role, added[k].name, sys::error_text(error));
    }
  }
  for (std::size_t f = 2; f < names.size(); ++f) {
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
  std::vector<record::OutStream*> outs = {&files.elm, &files.ema, &files.mae};
  for (const AddedFile& a : added) outs.push_back(a.stream);
  for (std::size_t f = 2; f < own_names; ++f) {
    AddedFile* const a = f >= 5 ? &added[f - 5] : nullptr;
    const std::string& opened = a != nullptr && !a->temporary.empty() ? a->temporary : names[f];
    const sys::Opened out = sys::open_output(opened);
    if (out.fd < 0) cannot_open(roles[f], names[f], sys::error_text(out.error));
    if (a != nullptr) a->created = true;
    // Messages name the output by its own name, whatever it is written under.
    outs[f - 2]->attach(out.fd, names[f], true);
  }
}

void put_in_place(std::span<AddedFile> added) {
  for (AddedFile& a : added) {
    if (a.temporary.empty()) continue;
    if (const int error = sys::rename(a.temporary, a.name); error != 0) {
      throw RecordError(Fault::WriteFailed, a.role, a.name, 0, {}, sys::error_text(error));
    }
    a.temporary.clear();
  }
}

void discard(std::span<AddedFile> added, bool outputs_opened) noexcept {
  for (AddedFile& a : added) {
    if (!a.temporary.empty() && a.created) sys::remove(a.temporary);
    // A device keeps nothing, and is no file to remove.
    if (outputs_opened && sys::identify(a.name).kind != sys::FileId::Kind::Device) sys::remove(a.name);
  }
}

}  // namespace job

#include "app/files.hpp"

#include <algorithm>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "job/streams.hpp"
#include "system/system.hpp"

namespace app {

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
// before it. `ids` holds what is known of the names' identities already;
// the others are found out here.
void distinct_outputs(const std::vector<std::string>& names, const std::vector<Role>& roles, std::size_t from,
                      std::vector<std::optional<sys::FileId>> ids = {}) {
  ids.resize(names.size());
  for (std::size_t f = 0; f < names.size(); ++f) {
    if (!ids[f]) ids[f] = sys::identify(names[f]);
  }
  for (std::size_t f = from; f < names.size(); ++f) {
    if (names[f].empty()) cannot_open(roles[f], names[f], "blank file name");
    for (std::size_t g = 0; g < f; ++g) {
      if (sys::same_file(*ids[f], *ids[g]) ||
          (names[f] == names[g] && ids[f]->kind != sys::FileId::Kind::Device)) {
        std::string why = "the same file as the ";
        why += record::role_name(roles[g]);
        why += " file \"" + record::escape_controls(names[g]) + '"';
        cannot_open(roles[f], names[f], why);
      }
    }
  }
}

// Gives an added output its temporary name (none for a device) and adds
// that name to the outputs to be told apart; refuses an output that could
// not take its own name at the end, as an open would.
void name_temporary(AddedFile& a, std::vector<std::string>& names, std::vector<Role>& roles) {
  a.temporary.clear();
  if (sys::identify(a.name).kind == sys::FileId::Kind::Device) return;
  a.temporary = temporary_name(a.name);
  names.push_back(a.temporary);
  roles.push_back(a.role);
  if (const int error = sys::replaceable(a.name); error != 0) cannot_open(a.role, a.name, sys::error_text(error));
}

// Creates the file an added output is written under and attaches its
// stream, which messages show under the output's own name.
void open_added(AddedFile& a) {
  const std::string& opened = a.temporary.empty() ? a.name : a.temporary;
  const sys::Opened out = sys::open_output(opened);
  if (out.fd < 0) cannot_open(a.role, a.name, sys::error_text(out.error));
  a.created = true;
  a.stream->attach(out.fd, a.name, true);
}

// The five files of the job and the added outputs opened so far, under
// their own names and the temporary ones, with the identities known of
// them: those of the outputs opened as the job went on, which stay as they
// were when they were created (a job of many blocks asks the system about
// each once, not once for every later one).
void known_names(const FileNames& job_names, std::span<const AddedFile> added, std::vector<std::string>& names,
                 std::vector<Role>& roles, std::vector<std::optional<sys::FileId>>& ids) {
  for (const std::string& n : job_names) names.push_back(as_system_takes(n));
  roles.assign(std::begin(kRoles), std::end(kRoles));
  ids.assign(names.size(), std::nullopt);
  for (const AddedFile& a : added) {
    names.push_back(a.name);
    roles.push_back(a.role);
    ids.push_back(a.identities ? std::optional(a.identities->first) : std::nullopt);
    if (!a.temporary.empty()) {
      names.push_back(a.temporary);
      roles.push_back(a.role);
      ids.push_back(a.identities ? std::optional(a.identities->second) : std::nullopt);
    }
  }
}

}  // namespace

std::string temporary_name(const std::string& name) { return name + ".tmp-" + std::to_string(sys::process_id()); }

void open_later(AddedFile& file, const FileNames& job_names, std::span<const AddedFile> before) {
  std::vector<std::string> names;
  std::vector<Role> roles;
  std::vector<std::optional<sys::FileId>> ids;
  known_names(job_names, before, names, roles, ids);
  const std::size_t from = names.size();
  file.name = as_system_takes(file.name);
  names.push_back(file.name);
  roles.push_back(file.role);
  name_temporary(file, names, roles);
  distinct_outputs(names, roles, from, std::move(ids));
  open_added(file);
  file.identities.emplace(sys::identify(file.name), sys::identify(file.temporary));
}

void open_files(const FileNames& job_names, job::JobStreams& files, std::span<AddedFile> added) {
  // The system takes a name up to its first NUL byte; so does every test of
  // it here.
  std::vector<std::string> names;
  std::vector<Role> roles;
  std::vector<std::optional<sys::FileId>> unknown;
  for (AddedFile& a : added) a.name = as_system_takes(a.name);
  known_names(job_names, {}, names, roles, unknown);
  // Inputs: must exist; a missing PRX file stops the run before the NAQ file
  // is touched.
  files.prx.attach(open_input(Role::PRX, names[0]), names[0], true);
  files.naq.attach(open_input(Role::NAQ, names[1]), names[1], true);

  // No output may be an input or another output: decided before any output
  // is created or truncated, so that no input is ever written over. The
  // temporary names of the added outputs are outputs too.
  for (AddedFile& a : added) {
    names.push_back(a.name);
    roles.push_back(a.role);
  }
  for (AddedFile& a : added) name_temporary(a, names, roles);
  distinct_outputs(names, roles, 2);
  record::OutStream* const own[] = {&files.elm, &files.ema, &files.mae};
  for (std::size_t f = 2; f < 5; ++f) {
    const sys::Opened out = sys::open_output(names[f]);
    if (out.fd < 0) cannot_open(roles[f], names[f], sys::error_text(out.error));
    own[f - 2]->attach(out.fd, names[f], true);
  }
  for (AddedFile& a : added) open_added(a);
}

void put_in_place(std::span<AddedFile> added) {
  for (AddedFile& a : added) {
    if (a.temporary.empty()) continue;
    // The earlier run's file goes first: a rename over a file makes some
    // file systems (ext4) write the new one out before the call returns, at
    // the end of the job, where nothing hides it. The old file is not kept
    // in any case (a failed job removes it too); a name that cannot be
    // removed is left to the rename to report.
    sys::remove(a.name);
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

}  // namespace app

#include "app/files.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "job/streams.hpp"
#include "record/interrupted.hpp"
#include "system/system.hpp"

namespace app {

namespace {

using record::Fault;
using record::RecordError;
using record::Role;

constexpr Role kRoles[5] = {Role::PRX, Role::NAQ, Role::ELM, Role::EMA, Role::MAE};

[[noreturn]] void cannot_open(Role role, const std::string& name, const std::string& why) {
  // An open that waits (a pipe no one has opened yet) ends at an interrupt.
  record::stop_if_interrupted();
  throw RecordError(Fault::CannotOpen, role, name, 0, {}, why);
}

std::string in_use_detail(Role role, std::uint64_t holder) {
  std::string d = "the ";
  d += record::role_name(role);
  d += " file is being written by another job";
  if (holder != 0) d += ", process " + std::to_string(holder);
  d += "; this job has written nothing";
  return d;
}

}  // namespace

OutputInUse::OutputInUse(Role role, const std::string& name, std::uint64_t holder)
    : std::runtime_error(record::message_line(name, 0, "job refused", in_use_detail(role, holder))) {}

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

// Claims the ELM, EMA and MAE files (names[2..4]) for this run and empties
// them: all three are locked before any is emptied, so that a job refused
// because another writes one of them leaves every file as it was (one it
// created is removed again while it still holds it).
void claim_outputs(const std::vector<std::string>& names, const std::vector<Role>& roles, int (&fds)[3]) {
  sys::Claimed claimed[3];
  const auto give_back = [&](std::size_t count) {
    for (std::size_t k = 0; k < count; ++k) {
      if (claimed[k].created) sys::remove(names[2 + k]);
      sys::close(claimed[k].fd);
    }
  };
  for (std::size_t k = 0; k < 3; ++k) {
    claimed[k] = sys::claim_output(names[2 + k]);
    if (claimed[k].fd >= 0) continue;
    give_back(k);
    if (claimed[k].in_use) throw OutputInUse(roles[2 + k], names[2 + k], claimed[k].holder);
    cannot_open(roles[2 + k], names[2 + k], sys::error_text(claimed[k].error));
  }
  for (std::size_t k = 0; k < 3; ++k) {
    if (const int error = sys::empty_output(claimed[k].fd); error != 0) {
      give_back(3);
      cannot_open(roles[2 + k], names[2 + k], sys::error_text(error));
    }
    fds[k] = claimed[k].fd;
  }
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
  int fds[3];
  claim_outputs(names, roles, fds);
  record::OutStream* const own[] = {&files.elm, &files.ema, &files.mae};
  for (std::size_t f = 2; f < 5; ++f) own[f - 2]->attach(fds[f - 2], names[f], true);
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

namespace {

// The number of `text` when it is a whole number of decimal digits (no
// sign, blank or leading zero); nothing otherwise.
std::optional<std::uint64_t> whole_number(std::string_view text) {
  if (text.empty() || text.size() > 19 || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

}  // namespace

void remove_stale_temporaries(const std::string& base) noexcept {
  constexpr std::string_view kMark = ".tmp-";
  // No base, no name of an added output: nothing of the folder is the job's.
  if (base.empty()) return;
  try {
    for (const sys::FileBeside& f : sys::files_beginning(base)) {
      // "<base>.<what>.tmp-<process>": an added output's own name and its
      // writer's number.
      const std::size_t mark = f.rest.rfind(kMark);
      if (f.rest.empty() || f.rest[0] != '.' || mark == std::string::npos || mark == 0) continue;
      const std::optional<std::uint64_t> writer = whole_number(std::string_view(f.rest).substr(mark + kMark.size()));
      if (!writer || *writer == sys::process_id() || sys::process_exists(*writer)) continue;
      sys::remove(f.name);
    }
  } catch (...) {
    // Memory for the names: the files stay, as after any failure here.
  }
}

void remove_other_matrix_files(const std::string& base, std::span<const AddedFile> kept) noexcept {
  constexpr std::string_view kStart = ".matrix-", kEnd = ".csv";
  if (base.empty()) return;
  try {
    for (const sys::FileBeside& f : sys::files_beginning(base)) {
      const std::string_view rest = f.rest;
      if (rest.size() <= kStart.size() + kEnd.size() || rest.substr(0, kStart.size()) != kStart ||
          rest.substr(rest.size() - kEnd.size()) != kEnd ||
          !whole_number(rest.substr(kStart.size(), rest.size() - kStart.size() - kEnd.size()))) {
        continue;
      }
      const bool written = std::any_of(kept.begin(), kept.end(), [&](const AddedFile& a) {
        return a.role == Role::Matrix && a.name.size() == base.size() + rest.size() &&
               std::string_view(a.name).substr(base.size()) == rest;
      });
      if (!written) sys::remove(f.name);
    }
  } catch (...) {
    // Memory for the names: the files stay, as after any failure here.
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

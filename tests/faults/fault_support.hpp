#pragma once
// Shared pieces of the fault tests: a small valid job, the names its
// dialogue gives, and checks of the fatal message and of the files left
// behind. The program runs through the test support, which also cuts its
// console short, limits its file size or measures its memory.

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "support/support.hpp"

namespace faults {

using testing_support::RunOptions;
using testing_support::RunResult;
using testing_support::run_program;
using testing_support::TempDir;

// A job of two years, two locations and one genotype, with different values
// in its two year blocks so that a file cut short shows which block it lost.
// Records of the PRX file, numbered as the messages number them.
inline const std::vector<std::string> kPrxRecords = {
    "2 2 1 1 2",                  // 1  header
    "     W     C     C     N",   // 2  options
    "1",                          // 3  year index of block 1
    "1.0",                        // 4  PII row 1
    "0.5 2.0",                    // 5  PII row 2
    "4 4",                        // 6  g_com(1), EII row 1
    "4 4 4",                      // 7  g_com(2), EII row 2
    "2 2",                        // 8  l_com(1), ZII row 1
    "2 2 2",                      // 9  l_com(2), ZII row 2
    "1 1",                        // 10 y_com(1), KII row 1
    "1 1 1",                      // 11 y_com(2), KII row 2
    "2",                          // 12 year index of block 2
    "3.0",                        // 13 PII row 1
    "0.25 1.5",                   // 14 PII row 2
    "6 6",                        // 15 g_com(1), EII row 1
    "6 6 6",                      // 16 g_com(2), EII row 2
    "3 3",                        // 17 l_com(1), ZII row 1
    "3 3 3",                      // 18 l_com(2), ZII row 2
    "1 1",                        // 19 y_com(1), KII row 1
    "1 1 1",                      // 20 y_com(2), KII row 2
};

inline const std::vector<std::string> kNaqRecords = {
    "Fault test job",  // 1 title
    "2 2 1",           // 2 counts
    "Y1", "Y2",        // 3-4 years
    "L1", "L2",        // 5-6 locations
    "G1",              // 7 genotypes
};

// Input records joined with LF, each ended, as an editor writes them.
inline std::string lines(const std::vector<std::string>& records) { return testing_support::join(records, "\n"); }

inline std::string prx_text() { return lines(kPrxRecords); }
inline std::string naq_text() { return lines(kNaqRecords); }

// The PRX file with record `number` (from 1) replaced.
inline std::string prx_with(std::size_t number, std::string_view replacement) {
  auto records = kPrxRecords;
  records.at(number - 1) = std::string(replacement);
  return lines(records);
}

// A PRX file of `blocks` year blocks, alternating the two blocks above: its
// console output runs far beyond what a pipe holds.
inline std::string long_prx(int blocks) {
  std::string s = kPrxRecords[0] + "\n" + kPrxRecords[1] + "\n";
  std::string one, two;
  for (std::size_t k = 2; k < 11; ++k) one += kPrxRecords[k] + "\n";
  for (std::size_t k = 11; k < 20; ++k) two += kPrxRecords[k] + "\n";
  for (int b = 0; b < blocks; ++b) s += b % 2 == 0 ? one : two;
  return s;
}

// The five names of the named-files dialogue. None contains the name of a
// role, so that a message is seen to name the role and the file separately.
inline const std::array<std::string, 5> kNames = {"matrices.dat", "labels.dat", "listing.out", "reduced.out",
                                                  "full.out"};
inline const std::array<std::string_view, 5> kRoles = {"PRX", "NAQ", "ELM", "EMA", "MAE"};

inline std::string named_answers(const std::array<std::string, 5>& names = kNames) {
  return testing_support::named_answers(names[0], names[1], names[2], names[3], names[4]);
}

// Writes the two inputs under their usual names.
inline void write_inputs(const TempDir& dir, std::string_view prx, std::string_view naq) {
  dir.write(kNames[0], prx);
  dir.write(kNames[1], naq);
}

// The three output files of a run, in the order ELM, EMA, MAE.
struct Outputs {
  std::string elm, ema, mae;
};

inline Outputs read_outputs(const TempDir& dir) {
  return {dir.read(kNames[2]), dir.read(kNames[3]), dir.read(kNames[4])};
}

// The outputs of the job run to its end on the given inputs.
inline Outputs complete_run(std::string_view prx, std::string_view naq) {
  TempDir dir;
  write_inputs(dir, prx, naq);
  const RunResult r = run_program(dir.path(), named_answers());
  EXPECT_EQ(r.status, 0) << r.err;
  return read_outputs(dir);
}

// A file left by a stopped run holds whole records only: nothing, or records
// each ended by CR LF, and they are the first records of the complete run.
inline void expect_whole_prefix(const std::string& got, const std::string& complete, std::string_view role) {
  EXPECT_TRUE(got.empty() || (got.size() >= 2 && got.compare(got.size() - 2, 2, "\r\n") == 0))
      << role << " file ends inside a record: ..." << got.substr(got.size() > 40 ? got.size() - 40 : 0);
  EXPECT_LE(got.size(), complete.size()) << role;
  EXPECT_EQ(complete.compare(0, got.size(), got), 0) << role << " file is not the start of the complete run's file";
}

inline void expect_whole_prefixes(const Outputs& got, const Outputs& complete) {
  expect_whole_prefix(got.elm, complete.elm, "ELM");
  expect_whole_prefix(got.ema, complete.ema, "EMA");
  expect_whole_prefix(got.mae, complete.mae, "MAE");
}

inline bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

inline bool contains(std::string_view s, std::string_view part) { return s.find(part) != std::string_view::npos; }

inline std::string lower(std::string_view s) {
  std::string l(s);
  for (char& c : l)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return l;
}

// What a fatal message must tell the user. Empty fields and record 0 are not
// checked.
struct Fatal {
  Fatal(std::string_view kind_, std::string_view role_, std::string file_, long record_ = 0, std::string text_ = {})
      : kind(kind_), role(role_), file(std::move(file_)), record(record_), text(std::move(text_)) {}
  std::string_view kind;  // "end of file", "unreadable value", ...
  std::string_view role;  // "PRX", "console", ...
  std::string file;       // the file's name as typed
  long record;
  std::string text;       // the offending text as shown
};

inline void expect_fatal(const RunResult& r, const Fatal& f) {
  EXPECT_EQ(r.signal, 0) << "killed by signal " << r.signal;
  EXPECT_EQ(r.status, 1) << "stderr: " << r.err;
  EXPECT_TRUE(contains(r.err, "proxscreen:")) << r.err;
  if (!f.kind.empty()) {
    EXPECT_TRUE(contains(r.err, f.kind)) << "kind \"" << f.kind << "\" not in: " << r.err;
  }
  if (!f.role.empty()) {
    EXPECT_TRUE(contains(r.err, f.role)) << "role " << f.role << " not in: " << r.err;
  }
  if (!f.file.empty()) {
    EXPECT_TRUE(contains(r.err, f.file)) << "file " << f.file << " not in: " << r.err;
  }
  // The place comes first, as FILE:RECORD, then the kind.
  if (f.record > 0) {
    const std::string place = ":" + std::to_string(f.record) + ": " + std::string(f.kind);
    EXPECT_TRUE(contains(r.err, f.file + place))
        << "record " << f.record << " not in: " << r.err;
  } else if (!f.file.empty() && !f.kind.empty()) {
    EXPECT_TRUE(contains(r.err, f.file + ": " + std::string(f.kind))) << "file " << f.file << " not first in: " << r.err;
  }
  // Bytes shown escaped may be in either case of hexadecimal digits.
  if (!f.text.empty()) {
    EXPECT_TRUE(contains(lower(r.err), lower(f.text))) << "text " << f.text << " not in: " << r.err;
  }
  // The message goes to standard error only.
  EXPECT_FALSE(contains(r.out, "proxscreen:")) << "message on standard output";
  if (!f.kind.empty()) {
    EXPECT_FALSE(contains(r.out, f.kind)) << "message on standard output";
  }
}

// Everything under a directory: files with their content, links with their
// target, folders; to show that a refused run created or changed nothing.
inline std::map<std::string, std::string> snapshot(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> m;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = e.path().lexically_relative(dir).string();
    if (e.is_symlink()) m[rel] = "link to " + fs::read_symlink(e.path()).string();
    else if (e.is_directory()) m[rel] = "folder";
    else m[rel] = "file: " + testing_support::slurp(e.path().string());
  }
  return m;
}

// What differs between two snapshots, by name: empty when nothing does.
inline std::string changes(const std::map<std::string, std::string>& before,
                           const std::map<std::string, std::string>& after) {
  std::string d;
  for (const auto& [name, what] : after) {
    const auto b = before.find(name);
    if (b == before.end()) d += "created " + name + "; ";
    else if (b->second != what) d += "changed " + name + "; ";
  }
  for (const auto& [name, what] : before)
    if (after.count(name) == 0) d += "removed " + name + "; ";
  return d;
}

}  // namespace faults

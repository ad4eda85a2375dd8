// Two roles of the dialogue naming the same file: an output that is an input,
// or two outputs that are one file, under the same or a different spelling,
// through links or a stray NUL byte. The run is refused before any output is
// created or emptied, so the inputs and every file already there stay as they
// were.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <span>

#include "faults/fault_support.hpp"

namespace faults {
namespace {

using namespace std::string_literals;

struct Collision {
  const char* what;
  std::array<std::string, 5> names;  // PRX, NAQ, ELM, EMA, MAE; "@" stands for the folder's path
  std::size_t role;                  // the output that is refused
  std::string shown;                 // its name as the message shows it (part of it)
};

// The folder of every case: the two inputs, a subfolder, a hard link to the
// PRX file, and an output left by an earlier run; where the system has them,
// symbolic links to the inputs, to an output not yet created and to the
// subfolder.
void lay_out(const TempDir& dir) {
  namespace fs = std::filesystem;
  write_inputs(dir, prx_text(), naq_text());
  dir.write("old.out", "records of an earlier run\r\n");
  const auto in = [&](const char* n) { return fs::path(dir.file(n)); };
  fs::create_directory(in("sub"));
  fs::create_hard_link(in("matrices.dat"), in("prx.hard"));
  if (testing_support::kWindows) return;
  fs::create_symlink("matrices.dat", in("prx.link"));
  fs::create_symlink("labels.dat", in("naq.link"));
  fs::create_symlink("listing.out", in("out.link"));
  fs::create_directory_symlink("sub", in("sub.link"));
}

// Each case refused with a message naming the output and the name typed (or
// the part of it after its last backslash, which messages show escaped), the
// folder as it was before the run.
void expect_refused(std::span<const Collision> cases) {
  for (const Collision& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    lay_out(dir);
    auto names = c.names;
    for (auto& n : names) {
      if (n.empty() || n[0] != '@') continue;
      std::string folder = dir.path();
      // "@\\" asks for the folder's path in Windows' own spelling.
      if (n.size() > 1 && n[1] == '\\') std::replace(folder.begin(), folder.end(), '/', '\\');
      n = folder + n.substr(1);
    }
    const auto before = snapshot(dir.path());
    const RunResult r = testing_support::run_program(dir.path(), named_answers(names));
    expect_fatal(r, {"cannot open", kRoles[c.role], c.shown});
    EXPECT_EQ(changes(before, snapshot(dir.path())), "");
  }
}

TEST(Collisions, RefusedBeforeAnyOutputIsTouched) {
  const std::string P = "matrices.dat", N = "labels.dat";
  const Collision cases[] = {
      // Each output named as each input.
      {"ELM is the PRX file", {P, N, P, "reduced.out", "full.out"}, 2, P},
      {"ELM is the NAQ file", {P, N, N, "reduced.out", "full.out"}, 2, N},
      {"EMA is the PRX file", {P, N, "listing.out", P, "full.out"}, 3, P},
      {"EMA is the NAQ file", {P, N, "listing.out", N, "full.out"}, 3, N},
      {"MAE is the PRX file", {P, N, "listing.out", "reduced.out", P}, 4, P},
      {"MAE is the NAQ file", {P, N, "listing.out", "reduced.out", N}, 4, N},
      // The same input under another spelling.
      {"ELM is ./PRX", {P, N, "./matrices.dat", "reduced.out", "full.out"}, 2, "./matrices.dat"},
      {"EMA is sub/../NAQ", {P, N, "listing.out", "sub/../labels.dat", "full.out"}, 3, "sub/../labels.dat"},
      {"MAE is the PRX by its absolute path", {P, N, "listing.out", "reduced.out", "@/matrices.dat"}, 4,
       "/matrices.dat"},
      {"MAE is a hard link to the PRX", {P, N, "listing.out", "reduced.out", "prx.hard"}, 4, "prx.hard"},
      {"ELM is the PRX with a NUL and more after it", {P, N, P + "\0x"s, "reduced.out", "full.out"}, 2, P},
      // Two outputs that are one file.
      {"ELM and EMA the same", {P, N, "listing.out", "listing.out", "full.out"}, 3, "listing.out"},
      {"ELM and MAE the same", {P, N, "listing.out", "reduced.out", "listing.out"}, 4, "listing.out"},
      {"EMA and MAE the same", {P, N, "listing.out", "reduced.out", "reduced.out"}, 4, "reduced.out"},
      {"EMA is ./ELM", {P, N, "listing.out", "./listing.out", "full.out"}, 3, "./listing.out"},
      {"MAE is sub/../ELM", {P, N, "listing.out", "reduced.out", "sub/../listing.out"}, 4, "sub/../listing.out"},
      {"EMA is ELM by its absolute path", {P, N, "listing.out", "@/listing.out", "full.out"}, 3, "/listing.out"},
      {"EMA and MAE an earlier run's file", {P, N, "listing.out", "old.out", "./old.out"}, 4, "./old.out"},
      {"MAE is EMA with a NUL and more after it",
       {P, N, "listing.out", "reduced.out", "reduced.out\0x"s}, 4, "reduced.out"},
  };
  expect_refused(cases);
}

TEST(Collisions, ThroughSymbolicLinks) {
  if (testing_support::kWindows) GTEST_SKIP() << "symbolic links need a privilege on Windows that users lack";
  const std::string P = "matrices.dat", N = "labels.dat";
  const Collision cases[] = {
      {"MAE is the PRX through a linked folder", {P, N, "listing.out", "reduced.out", "sub.link/../matrices.dat"},
       4, "sub.link/../matrices.dat"},
      {"ELM is a symbolic link to the PRX", {P, N, "prx.link", "reduced.out", "full.out"}, 2, "prx.link"},
      {"EMA is a symbolic link to the NAQ", {P, N, "listing.out", "naq.link", "full.out"}, 3, "naq.link"},
      {"PRX read through a link, ELM its target", {"prx.link", N, P, "reduced.out", "full.out"}, 2, P},
      {"EMA is ELM through a linked folder", {P, N, "listing.out", "sub.link/../listing.out", "full.out"}, 3,
       "sub.link/../listing.out"},
      {"EMA is a link to ELM, not yet created", {P, N, "listing.out", "out.link", "full.out"}, 3, "out.link"},
      {"ELM is a link to MAE, not yet created", {P, N, "out.link", "reduced.out", "listing.out"}, 4, "listing.out"},
  };
  expect_refused(cases);
}

// Windows compares names without regard to case and takes / and \ alike,
// for files already there and for files a run would create.
TEST(Collisions, WindowsSpellingsOfOneFile) {
  if (!testing_support::kWindows) GTEST_SKIP() << "POSIX names differ in case and take \\ as a letter";
  const std::string P = "matrices.dat", N = "labels.dat";
  const Collision cases[] = {
      {"ELM is the PRX in capitals", {P, N, "MATRICES.DAT", "reduced.out", "full.out"}, 2, "MATRICES.DAT"},
      {"EMA is the NAQ in mixed case", {P, N, "listing.out", "Labels.Dat", "full.out"}, 3, "Labels.Dat"},
      {"MAE is sub\\..\\PRX", {P, N, "listing.out", "reduced.out", "sub\\..\\matrices.dat"}, 4, "matrices.dat"},
      {"ELM is .\\NAQ", {P, N, ".\\labels.dat", "reduced.out", "full.out"}, 2, "labels.dat"},
      {"EMA is the PRX by its absolute path with backslashes",
       {P, N, "listing.out", "@\\MATRICES.dat", "full.out"}, 3, "MATRICES.dat"},
      {"MAE is ELM in capitals, not yet created", {P, N, "listing.out", "reduced.out", "LISTING.OUT"}, 4,
       "LISTING.OUT"},
      {"EMA is sub/x.out, MAE sub\\x.out, neither there yet",
       {P, N, "listing.out", "sub/x.out", "sub\\x.out"}, 4, "x.out"},
      {"EMA is ELM by its absolute path, mixed separators and case",
       {P, N, "listing.out", "@\\sub/..\\Listing.out", "full.out"}, 3, "Listing.out"},
  };
  expect_refused(cases);
}

// Character devices take any number of writers; sharing one is no collision.
TEST(Collisions, NullDeviceMayBeShared) {
  TempDir dir;
  lay_out(dir);
  const RunResult r = testing_support::run_program(
      dir.path(), named_answers({"matrices.dat", "labels.dat", testing_support::kNullDevice, "listing.out",
                                 testing_support::kNullDevice}));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("matrices.dat"), prx_text());
  EXPECT_FALSE(dir.read("listing.out").empty());
}

}  // namespace
}  // namespace faults

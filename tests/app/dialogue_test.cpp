// The file dialogue: the question, the default names derived from a job
// name, the five prompts, and what reaches the console byte for byte.

#include "app/dialogue.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/support.hpp"

namespace {

using testing_support::default_dialogue;
using testing_support::named_dialogue;
using testing_support::pad;
using testing_support::TempDir;
using testing_support::run_program;

// A job that needs nothing but its names: one year, one location, one
// genotype, no year block.
constexpr char kPrx[] = "1 1 1 1 1\n     U     S     C     N\n";
constexpr char kNaq[] = "Title\n1 1 1\nY1\nL1\nG1\n";

// The console right after the dialogue: the dimension report opens with an
// empty record.
constexpr char kReportStart[] = "\r\n DIMENSIONS OF ARRAYS:\r\n";

// ---------------------------------------------------------------------------
// Default names from a job name of 50 characters.

std::string digits_to(std::size_t last) {
  // A job name whose last non-blank stands in position `last`.
  std::string s;
  for (std::size_t i = 1; i <= last; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST(DefaultNames, ExtensionFollowsTheLastNonBlank) {
  const std::string j46 = digits_to(46), j47 = digits_to(47), j48 = digits_to(48), j49 = digits_to(49),
                    j50 = digits_to(50);
  struct Case {
    std::string job;
    app::FileNames expected;  // PRX, NAQ, ELM, EMA, MAE
  };
  const Case cases[] = {
      {"trial", {"trial.PRX", "trial.NAQ", "trial.ELM", "trial.EMA", "trial.MAE"}},
      {pad("trial", 50), {"trial.PRX", "trial.NAQ", "trial.ELM", "trial.EMA", "trial.MAE"}},
      {"", {".PRX", ".NAQ", ".ELM", ".EMA", ".MAE"}},
      {std::string(50, ' '), {".PRX", ".NAQ", ".ELM", ".EMA", ".MAE"}},
      {"my trial", {"my trial.PRX", "my trial.NAQ", "my trial.ELM", "my trial.EMA", "my trial.MAE"}},
      {"  lead", {"  lead.PRX", "  lead.NAQ", "  lead.ELM", "  lead.EMA", "  lead.MAE"}},
      {"trial.dat", {"trial.dat.PRX", "trial.dat.NAQ", "trial.dat.ELM", "trial.dat.EMA", "trial.dat.MAE"}},
      // Only the blank counts as blank: a tab is the last character of the name.
      {"trial\t", {"trial\t.PRX", "trial\t.NAQ", "trial\t.ELM", "trial\t.EMA", "trial\t.MAE"}},
      // Four positions left: the whole extension fits, ending in column 50.
      {j46, {j46 + ".PRX", j46 + ".NAQ", j46 + ".ELM", j46 + ".EMA", j46 + ".MAE"}},
      {j47, {j47 + ".PR", j47 + ".NA", j47 + ".EL", j47 + ".EM", j47 + ".MA"}},
      // ELM and EMA coincide.
      {j48, {j48 + ".P", j48 + ".N", j48 + ".E", j48 + ".E", j48 + ".M"}},
      {pad(j48, 50), {j48 + ".P", j48 + ".N", j48 + ".E", j48 + ".E", j48 + ".M"}},
      // All five coincide.
      {j49, {j49 + ".", j49 + ".", j49 + ".", j49 + ".", j49 + "."}},
      {j50, {j50, j50, j50, j50, j50}},
      // A blank inside the last positions: the name ends at 47.
      {j47 + "  ", {j47 + ".PR", j47 + ".NA", j47 + ".EL", j47 + ".EM", j47 + ".MA"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(app::default_names(c.job), c.expected) << "job name \"" << c.job << '"';
  }
}

// ---------------------------------------------------------------------------
// The reply to the question: only a first character Y or y is a yes.

TEST(Dialogue, ReplyChoosesThePathAndTheConsoleShowsExactlyItsPrompts) {
  struct Case {
    std::string reply;
    bool defaults;
  };
  // Replies longer than any buffer of the console count by their first
  // character as well.
  const Case cases[] = {
      {"Y", true},   {"y", true},  {"yes", true}, {"Yes", true},  {"Y" + std::string(20000, 'x'), true},
      {"N", false},  {"n", false}, {"", false},   {" Y", false},  {" y", false},
      {"no", false}, {"x", false}, {"\tY", false}, {"N" + std::string(20000, 'Y'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("reply \"" + c.reply.substr(0, 20) + '"');
    TempDir dir;
    dir.write("job.PRX", kPrx);
    dir.write("job.NAQ", kNaq);
    std::string input = c.reply + "\n";
    input += c.defaults ? "job\n" : "job.PRX\njob.NAQ\nnamed.ELM\nnamed.EMA\nnamed.MAE\n";
    const auto r = run_program(dir.path(), input);
    EXPECT_EQ(r.status, 0) << r.err;
    const std::string expected = (c.defaults ? default_dialogue() : named_dialogue()) + kReportStart;
    EXPECT_EQ(r.out.substr(0, expected.size()), expected);
    const char* made = c.defaults ? "job" : "named";
    const char* not_made = c.defaults ? "named" : "job";
    for (const char* ext : {".ELM", ".EMA", ".MAE"}) {
      EXPECT_TRUE(dir.exists(std::string(made) + ext)) << made << ext;
      EXPECT_FALSE(dir.exists(std::string(not_made) + ext)) << not_made << ext;
    }
  }
}

// A reply line in CR LF reads like the same line in LF.
TEST(Dialogue, AnswersEndingInCrLfReadLikeLf) {
  TempDir dir;
  dir.write("job.PRX", kPrx);
  dir.write("job.NAQ", kNaq);
  const auto r = run_program(dir.path(), "y\r\njob\r\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists("job.ELM"));
  EXPECT_TRUE(dir.exists("job.MAE"));
}

// Names with letters beyond ASCII, typed as UTF-8, open the files a file
// manager shows under those names (on Windows the system takes them as
// UTF-16), on both paths of the dialogue.
TEST(Dialogue, NamesWithAccentedLettersOpenTheFilesShown) {
  namespace fs = std::filesystem;
  // Each name as the folder lists it, and as typed (the UTF-8 bytes).
  const auto path = [](const TempDir& dir, std::u8string_view name) {
    return fs::path(dir.path()) / fs::path(std::u8string(name));
  };
  const auto typed = [](std::u8string_view name) {
    return std::string(reinterpret_cast<const char*>(name.data()), name.size());
  };
  const auto put = [&](const TempDir& dir, std::u8string_view name, std::string_view bytes) {
    std::ofstream(path(dir, name), std::ios::binary) << bytes;
  };
  {
    SCOPED_TRACE("default names");
    TempDir dir;
    put(dir, u8"Zürich é.PRX", kPrx);
    put(dir, u8"Zürich é.NAQ", kNaq);
    const auto r = run_program(dir.path(), "Y\n" + typed(u8"Zürich é") + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    for (std::u8string_view out : {u8"Zürich é.ELM", u8"Zürich é.EMA", u8"Zürich é.MAE"}) {
      EXPECT_TRUE(fs::exists(path(dir, out))) << typed(out);
    }
  }
  {
    SCOPED_TRACE("named files");
    TempDir dir;
    put(dir, u8"Genève.prx", kPrx);
    put(dir, u8"Müller.naq", kNaq);
    const auto r = run_program(dir.path(), testing_support::named_answers(typed(u8"Genève.prx"), typed(u8"Müller.naq"),
                                                                          typed(u8"Süd.elm"), typed(u8"Öst.ema"),
                                                                          typed(u8"Façade.mae")));
    EXPECT_EQ(r.status, 0) << r.err;
    for (std::u8string_view out : {u8"Süd.elm", u8"Öst.ema", u8"Façade.mae"}) {
      EXPECT_TRUE(fs::exists(path(dir, out))) << typed(out);
    }
    EXPECT_FALSE(fs::is_empty(path(dir, u8"Süd.elm")));
  }
}

// ---------------------------------------------------------------------------
// Names as typed: cut to 50 characters, no extension in the named path.

TEST(Dialogue, DefaultPathCutsTheJobNameTo50) {
  // 40 letters, 10 blanks, then text beyond column 50 that must not count.
  const std::string j40(40, 'j');
  TempDir dir;
  dir.write(j40 + ".PRX", kPrx);
  dir.write(j40 + ".NAQ", kNaq);
  const auto r = run_program(dir.path(), "Y\n" + j40 + std::string(10, ' ') + "beyond.column.50" +
                                             std::string(20000, 'b') + "\n");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* ext : {".ELM", ".EMA", ".MAE"}) EXPECT_TRUE(dir.exists(j40 + ext)) << ext;
}

// An empty job name gives names that are the extensions alone.
TEST(Dialogue, DefaultPathBlankJobName) {
  TempDir dir;
  dir.write(".PRX", kPrx);
  dir.write(".NAQ", kNaq);
  const auto r = run_program(dir.path(), "Y\n\n");
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* f : {".ELM", ".EMA", ".MAE"}) EXPECT_TRUE(dir.exists(f)) << f;
}

TEST(Dialogue, DefaultPathJobNameOf50LeavesNoRoomForAnExtensionEvenWhenTypedLonger) {
  // 50 characters typed, then more: the names are the first 50, all five the
  // same, so the ELM file would be the PRX file and the job is refused before
  // anything is written over it.
  const std::string j50(50, 'k');
  TempDir dir;
  dir.write(j50, kPrx);
  const auto r = run_program(dir.path(), "Y\n" + j50 + "XYZ\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(dir.read(j50), kPrx);
}

TEST(Dialogue, NamedPathUsesNamesAsTypedCutTo50) {
  TempDir dir;
  dir.write("trial", kPrx);  // no extension is added: "trial" is the PRX file
  dir.write(" n", kNaq);     // a leading blank is part of the name
  const std::string elm50 = std::string(45, 'e') + ".list";  // 50 characters
  const auto r = run_program(dir.path(), testing_support::named_answers("trial", " n" + std::string(48, ' ') + "IGNORED",
                                                                elm50 + ".more", "my out", "out.MAE"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(dir.exists(elm50));
  EXPECT_FALSE(dir.exists(elm50 + ".more"));
  EXPECT_FALSE(dir.exists("trial.ELM"));
  EXPECT_TRUE(dir.exists("my out"));
  EXPECT_TRUE(dir.exists("out.MAE"));
}

// ---------------------------------------------------------------------------
// Outputs that existed before the run.

TEST(Dialogue, AnExistingOutputHoldsOnlyThisRunsRecords) {
  TempDir dir;
  std::string old;
  for (int k = 0; k < 2000; ++k) old += "an old record of an earlier run\r\n";
  for (const char* f : {"job.ELM", "job.EMA", "job.MAE"}) dir.write(f, old);
  const auto r = testing_support::run_job(dir, kPrx, kNaq);
  EXPECT_EQ(r.status, 0) << r.err;
  // 10I6 of MAXY, MAXL, MAXG, IYS, IYF, NYA, NTM; the title in 50 columns;
  // the options in columns 6, 12, 18, 24.
  //                                     1         2         3         4         5
  //                            12345678901234567890123456789012345678901234567890
  const std::string expected = "     1     1     1     1     1     1     1\r\n"
                               "Title                                             \r\n"
                               "     U     S     C     N\r\n";
  EXPECT_EQ(dir.read("job.EMA"), expected);
  EXPECT_EQ(dir.read("job.MAE"), expected);
  const std::string elm = dir.read("job.ELM");
  EXPECT_EQ(elm.find("earlier run"), std::string::npos);
  EXPECT_EQ(elm.substr(elm.size() - 16), " For each year\r\n");
}

// ---------------------------------------------------------------------------
// --help and --version answer on standard output and touch no file.

TEST(Entry, HelpAndVersionTouchNoFile) {
  for (const char* arg : {"--help", "--version"}) {
    SCOPED_TRACE(arg);
    TempDir dir;
    dir.write("job.PRX", kPrx);
    dir.write("job.NAQ", kNaq);
    const auto r = run_program(dir.path(), "Y\njob\n", {.args = {arg}});
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.err.empty()) << r.err;
    EXPECT_NE(r.out.find("proxscreen"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find(testing_support::kQuestion), std::string::npos);
    EXPECT_FALSE(dir.exists("job.ELM"));
    EXPECT_FALSE(dir.exists("job.EMA"));
    EXPECT_FALSE(dir.exists("job.MAE"));
  }
}

}  // namespace

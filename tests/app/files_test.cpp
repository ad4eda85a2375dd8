// Opening the five files as the dialogue leaves their names: inputs first,
// blank names, and the names that coincide when a long job name leaves no
// room for the whole extension.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/support.hpp"

namespace {

using testing_support::named_answers;
using testing_support::TempDir;
using testing_support::run_program;

constexpr char kPrx[] = "1 1 1 1 1\n     U     S     C     N\n";
constexpr char kNaq[] = "Title\n1 1 1\nY1\nL1\nG1\n";

// A job name whose last non-blank stands in position n.
std::string name_of(std::size_t n) { return std::string(n, 'x'); }

TEST(OpenFiles, FaultsStopTheRunBeforeAnyOutputIsCreatedOrAnInputChanged) {
  struct Case {
    const char* what;
    std::string input;                 // the console answers
    std::vector<std::string> inputs;   // files written as PRX (first) and NAQ (second) beforehand
    std::vector<std::string> in_err;   // texts the message must hold
    std::vector<std::string> not_in_err;
    std::vector<std::string> absent;   // outputs that must not exist afterwards
  };
  const std::string x48 = name_of(48), x49 = name_of(49);
  const Case cases[] = {
      {"both missing: the PRX is opened first", named_answers("nop", "noq", "e", "m", "a"), {"", ""},
       {"cannot open", "PRX", "nop"}, {"NAQ", "noq"}, {"e", "m", "a"}},
      {"missing PRX through the default names", "Y\njob\n", {"", "job.NAQ"},
       {"cannot open", "PRX", "job.PRX"}, {}, {"job.ELM", "job.EMA", "job.MAE"}},
      {"blank PRX name", named_answers("", "q", "e", "m", "a"), {"", "q"},
       {"cannot open", "PRX"}, {}, {"e", "m", "a"}},
      {"PRX name of blanks only", named_answers("     ", "q", "e", "m", "a"), {"", "q"},
       {"cannot open", "PRX"}, {}, {"e", "m", "a"}},
      {"blank NAQ name", named_answers("p", "", "e", "m", "a"), {"p", ""},
       {"cannot open", "NAQ"}, {}, {"e", "m", "a"}},
      {"blank ELM name", named_answers("p", "q", "", "m", "a"), {"p", "q"},
       {"cannot open", "ELM"}, {}, {"m", "a"}},
      {"blank EMA name", named_answers("p", "q", "e", "", "a"), {"p", "q"},
       {"cannot open", "EMA"}, {}, {"e", "a"}},
      {"blank MAE name", named_answers("p", "q", "e", "m", ""), {"p", "q"},
       {"cannot open", "MAE"}, {}, {"e", "m"}},
      {"job name ending at 48: ELM and EMA coincide", "Y\n" + x48 + "\n", {x48 + ".P", x48 + ".N"},
       {"cannot open", "EMA", "ELM"}, {}, {x48 + ".E", x48 + ".M"}},
      {"job name ending at 49: every name is the PRX", "Y\n" + x49 + "\n", {x49 + ".", x49 + "."},
       {"cannot open", "ELM", "PRX"}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    if (!c.inputs[0].empty()) dir.write(c.inputs[0], kPrx);
    if (!c.inputs[1].empty() && c.inputs[1] != c.inputs[0]) dir.write(c.inputs[1], kNaq);
    const auto r = run_program(dir.path(), c.input);
    EXPECT_EQ(r.status, 1);
    for (const auto& t : c.in_err) EXPECT_NE(r.err.find(t), std::string::npos) << "no \"" << t << "\" in " << r.err;
    for (const auto& t : c.not_in_err) EXPECT_EQ(r.err.find(t), std::string::npos) << "\"" << t << "\" in " << r.err;
    // Nothing but the dialogue reaches the console; the message goes to
    // standard error alone.
    EXPECT_EQ(r.out, c.input[0] == 'Y' ? testing_support::default_dialogue() : testing_support::named_dialogue());
    for (const auto& f : c.absent) EXPECT_FALSE(dir.exists(f)) << f;
    if (!c.inputs[0].empty()) {
      EXPECT_EQ(dir.read(c.inputs[0]), kPrx);
    }
    if (!c.inputs[1].empty() && c.inputs[1] != c.inputs[0]) {
      EXPECT_EQ(dir.read(c.inputs[1]), kNaq);
    }
  }
}

// Both inputs may be one file: each role reads it from its beginning.
TEST(OpenFiles, BothInputsMayNameTheSameFile) {
  // As PRX: header 1 0 0 1 1, a blank option record (its columns 6 to 24
  // are empty), one year block of index 1 with no location.
  // As NAQ: the title "1 0 0 1 1", counts 1 0 0, the year name "1".
  constexpr char kBoth[] = "1 0 0 1 1\n1 0 0\n1\n";
  TempDir dir;
  dir.write("both", kBoth);
  const auto r = run_program(dir.path(), named_answers("both", "both", "e", "m", "a"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(dir.read("both"), kBoth);
  // The MAE file: header record, title copy, option copy (all blank), the
  // year label, and the count of a year without locations.
  //                                 1         2         3         4         5
  //                        12345678901234567890123456789012345678901234567890
  EXPECT_EQ(dir.read("a"), "     1     0     0     1     1     1     0\r\n"
                           "1 0 0 1 1                                         \r\n"
                           "                        \r\n"
                           "     1    1       \r\n"
                           "   0\r\n");
}

}  // namespace

// What the web page shows of a job before it runs: the heads of the two
// input files as JSON, read as the job reads them.

#include "app/preview.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/support.hpp"

namespace {

TEST(Preview, TheExampleJob) {
  const std::string dir = PROXSCREEN_SOURCE_DIR "/examples/";
  EXPECT_EQ(app::preview_json(dir + "trial.PRX", dir + "trial.NAQ"),
            R"j({"title":"Wheat quality trials, southern and northern zones","letters":"W R C Z",)j"
            R"j("options":["Weighted averages (sums divided by the genotype comparisons)",)j"
            R"j("averaged Fisher z values transformed back to correlations","SED, converted from the correlations"],)j"
            R"j("prx":[3,6,12],"naq":[3,6,12],"sequence":[1,3]})j");
}

TEST(Preview, LettersCountsAndTitlesAsRead) {
  struct Case {
    const char* prx;
    const char* naq;
    const char* expected;
  };
  // Option letters in columns 6, 12, 18 and 24:
  //                 ----+----1----+----2----+
  const Case cases[] = {
      // Lower-case letters decide nothing; the counts of the NAQ file may
      // differ (the job will be refused).
      {"2 4 9 1 2\n     w     S     C     N\n", "A \"quoted\" \\ title\n2 5 9\n",
       R"j({"title":"A \"quoted\" \\ title","letters":"w S C N",)j"
       R"j("options":["Unweighted averages (sums divided by the location comparisons)",)j"
       R"j("no back-transformation of z values","SED, as the PRX file holds them"],)j"
       R"j("prx":[2,4,9],"naq":[2,5,9],"sequence":[1,2]})j"},
      // A title of more than 50 characters is cut; a tab is escaped.
      {"1 1 1 1 1\n     U     R     S     Z\n",
       "\t2345678901234567890123456789012345678901234567890xyz\n1 1 1\n",
       R"j({"title":"\u00092345678901234567890123456789012345678901234567890","letters":"U R S Z",)j"
       R"j("options":["Unweighted averages (sums divided by the location comparisons)",)j"
       R"j("averaged Fisher z values transformed back to correlations","SED, converted from the correlations"],)j"
       R"j("prx":[1,1,1],"naq":[1,1,1],"sequence":[1,1]})j"},
  };
  for (const Case& c : cases) {
    testing_support::TempDir dir;
    dir.write("job.PRX", c.prx);
    dir.write("job.NAQ", c.naq);
    EXPECT_EQ(app::preview_json(dir.file("job.PRX"), dir.file("job.NAQ")), c.expected) << c.naq;
  }
}

TEST(Preview, AHeadThatCannotBeReadIsTheJobsMessage) {
  testing_support::TempDir dir;
  dir.write("job.PRX", "3 6 x2\n");
  dir.write("job.NAQ", "Title\n3 6 12\n");
  const std::string bad = app::preview_json(dir.file("job.PRX"), dir.file("job.NAQ"));
  EXPECT_EQ(bad.rfind("{\"error\":\"proxscreen: " + dir.file("job.PRX") + ":1: ", 0), 0u) << bad;
  EXPECT_NE(bad.find("x2"), std::string::npos) << bad;
  const std::string missing = app::preview_json(dir.file("none.PRX"), dir.file("job.NAQ"));
  EXPECT_EQ(missing.rfind("{\"error\":\"proxscreen: " + dir.file("none.PRX") + ": ", 0), 0u) << missing;
}

}  // namespace

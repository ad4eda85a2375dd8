// Workspace sizing: the PRX header, the header block of the ELM listing, the
// header records of the EMA and MAE files, the capacity tests and the
// dimension report, whether the job then runs or is refused.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "job/snapshot.hpp"
#include "job/workspace.hpp"
#include "job_model.hpp"
#include "support/support.hpp"

namespace {

using testing_support::console_after_dialogue;
using testing_support::join;
using testing_support::split;
using testing_support::run_job;
using testing_support::TempDir;

// Labels of the header block: 58 characters each, the value in columns 59-64.
//                                          1         2         3         4         5
//                                 1234567890123456789012345678901234567890123456789012345678
const std::array<std::string, 7> kLabels = {
                                  " Maximum number of years in data set             (MAXY) = ",
                                  " Maximum number of locations in data set         (MAXL) = ",
                                  " Maximum number of genotypes in data set         (MAXG) = ",
                                  " Year sequential analyses starts                  (IYS) = ",
                                  " Year sequential analyses finishes                (IYF) = ",
                                  " Number of years in analysis                      (NYA) = ",
                                  " Number of elements in LxL upper triagular matrix (NTM) = ",
};

// The dimension report: DZ in columns 26-31, Z 35-40, MZ 45-50, AZ 55-60.
//                                    1         2         3         4         5         6
//                           123456789012345678901234567890123456789012345678901234567890
constexpr char kPresent[] = " PRESENT DIMENSIONS:  DZ=300000 Z=     1 MZ=700000 AZ=  1500";

// Capacity messages: the text, then the need in I8.
//                       1         2         3         4
//              1234567890123456789012345678901234567890123
#define DZ_MSG " INCREASE DIMENSION OF DZ ARRAY TO"
#define Z_MSG  " INCREASE DIMENSION OF Z ARRAY TO"
#define MZ_MSG " INCREASE DIMENSION OF MZ ARRAY TO"
#define AZ_MSG " INCREASE DIMENSION OF AZ ARRAY TO"

// The job line and the option echo of a run whose NAQ title is "T".
const std::vector<std::string> kJobAndOptions = {
    " Job is T                                                 ",
    " Weighted (W) or unweighted (U) analysis (WEIGHT) U",
    " SED (S) or COR (C) measure              (PRXTYP) S",
    " Centered (C) or standardized (S) SED    (SEDTYP) C",
    " Normal (N) or Z (Z) average correlation (CORTYP) N",
};
constexpr char kYearsMismatch[] = " No. years specified not the same as in *.NAQ file";

// Whether a record holds the number `value` as a token of its own.
bool holds_number(const std::string& record, const std::string& value) {
  return std::regex_search(record, std::regex("(^|[^0-9-])" + value + "([^0-9]|$)"));
}

struct Case {
  const char* header;                 // the PRX header record
  std::array<const char*, 7> fields;  // I6 of MAXY, MAXL, MAXG, IYS, IYF, NYA, NTM
  std::vector<std::array<const char*, 2>> negatives;  // (name, value) of each refused negative count
  std::vector<std::string> capacity;  // capacity messages, in order
  const char* needs;                  // the fourth record of the dimension report
  bool runs;
  const char* present = kPresent;     // the third record of the dimension report
  std::vector<std::string> args = {}; // the command line
};

// The NAQ counts never match, so a job that runs stops at the count test
// right after its option echo; nothing beyond the PRX header and option
// record is needed.
void check_case(const Case& c) {
  SCOPED_TRACE(std::string("header \"") + c.header + '"');
  TempDir dir;
  testing_support::RunOptions options;
  options.args = c.args;
  const auto r = run_job(dir, std::string(c.header) + "\n     U     S     C     N\n", "T\n-9 -9 -9\n", options);
  // Refused either way: by the header or by the NAQ counts, with one line.
  EXPECT_EQ(r.status, 3) << r.err;
  const std::size_t refusal = r.err.find(": job refused: ");
  ASSERT_NE(refusal, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(": job refused: ", refusal + 1), std::string::npos) << r.err;

  std::vector<std::string> block;
  std::string header_record;
  for (std::size_t k = 0; k < 7; ++k) {
    block.push_back(kLabels[k] + c.fields[k]);
    header_record += c.fields[k];
  }
  const std::vector<std::string> report = {"", " DIMENSIONS OF ARRAYS:", c.present, c.needs};

  std::vector<std::string> elm = block;
  elm.insert(elm.end(), report.begin(), report.end());
  if (c.runs) {
    elm.push_back("");
    elm.insert(elm.end(), kJobAndOptions.begin(), kJobAndOptions.end());
    elm.push_back("");
    elm.push_back(kYearsMismatch);
  }
  EXPECT_EQ(split(dir.read("job.ELM")), elm);

  const std::string ema = c.runs ? join({header_record, "T" + std::string(49, ' '), "     U     S     C     N"})
                                 : join({header_record});
  EXPECT_EQ(dir.read("job.EMA"), ema);
  EXPECT_EQ(dir.read("job.MAE"), ema);

  // Console: one record per negative count, the capacity messages, the
  // report, then the job if it runs.
  const auto con = console_after_dialogue(r);
  const std::size_t n = c.negatives.size();
  ASSERT_GE(con.size(), n);
  for (std::size_t k = 0; k < n; ++k) {
    EXPECT_NE(con[k].find(c.negatives[k][0]), std::string::npos) << con[k];
    EXPECT_TRUE(holds_number(con[k], c.negatives[k][1])) << con[k];
    EXPECT_EQ(con[k].find("INCREASE"), std::string::npos) << con[k];
  }
  std::vector<std::string> rest = c.capacity;
  rest.insert(rest.end(), report.begin(), report.end());
  if (c.runs) {
    rest.insert(rest.end(), kJobAndOptions.begin(), kJobAndOptions.end());
    rest.push_back(kYearsMismatch);
  }
  EXPECT_EQ(std::vector<std::string>(con.begin() + static_cast<std::ptrdiff_t>(n), con.end()), rest);
}

//                                   1         2         3         4         5         6
//                          123456789012345678901234567890123456789012345678901234567890
#define NEEDS              " DIMENSIONS REQUIRED: DZ="

TEST(Workspace, NeedsAgainstCapacities) {
  const Case cases[] = {
      {"5 10 100 1 5", {"     5", "    10", "   100", "     1", "     5", "     5", "    55"}, {}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=   126", true},
      // MZ: the largest number of locations that fits, and the first that does not.
      {"1 681 1 1 1", {"     1", "   681", "     1", "     1", "     1", "     1", "232221"}, {}, {},
       NEEDS "232222 Z=     1 MZ=699388 AZ=  1365", true},
      {"1 682 1 1 1", {"     1", "   682", "     1", "     1", "     1", "     1", "232903"}, {},
       {MZ_MSG "  701438"},
       NEEDS "232904 Z=     1 MZ=701438 AZ=  1367", false},
      // A need equal to the capacity passes.
      {"1 10 1478 1 1", {"     1", "    10", "  1478", "     1", "     1", "     1", "    55"}, {}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=  1500", true},
      {"1 10 1479 1 1", {"     1", "    10", "  1479", "     1", "     1", "     1", "    55"}, {},
       {AZ_MSG "    1501"},
       NEEDS "    56 Z=     1 MZ=   206 AZ=  1501", false},
      // DZ passes up to 774 locations and fails from 775 on, always with MZ.
      {"1 774 1 1 1", {"     1", "   774", "     1", "     1", "     1", "     1", "299925"}, {},
       {MZ_MSG "  902872", AZ_MSG "    1551"},
       NEEDS "299926 Z=     1 MZ=902872 AZ=  1551", false},
      {"1 775 1 1 1", {"     1", "   775", "     1", "     1", "     1", "     1", "300700"}, {},
       {DZ_MSG "  300701", MZ_MSG "  905201", AZ_MSG "    1553"},
       NEEDS "300701 Z=     1 MZ=905201 AZ=  1553", false},
      // A seven-digit need: asterisks in I6, the full value in I8.
      {"1 1000 1 1 1", {"     1", "  1000", "     1", "     1", "     1", "     1", "500500"}, {},
       {DZ_MSG "  500501", MZ_MSG " 1505501", AZ_MSG "    2003"},
       NEEDS "500501 Z=     1 MZ=****** AZ=  2003", false},
      // A seven-digit NTM: asterisks in the header block and header record too.
      {"1 1414 1 1 1", {"     1", "  1414", "     1", "     1", "     1", "     1", "******"}, {},
       {DZ_MSG " 1000406", MZ_MSG " 3006872", AZ_MSG "    2831"},
       NEEDS "****** Z=     1 MZ=****** AZ=  2831", false},
      // No location: empty triangles, and the job runs.
      {"1 0 1 1 1", {"     1", "     0", "     1", "     1", "     1", "     1", "     0"}, {}, {},
       NEEDS "     1 Z=     1 MZ=     1 AZ=     3", true},
      // IYF before IYS: NYA is reported as it comes out and bounds nothing.
      {"1 10 1 5 3", {"     1", "    10", "     1", "     5", "     3", "    -1", "    55"}, {}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=    23", true},
      {"1 10 1 4 3", {"     1", "    10", "     1", "     4", "     3", "     0", "    55"}, {}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=    23", true},
      // Negative counts are refused on their own, each with a record of its
      // own before any capacity message; the needs are reported as computed.
      {"-1 10 1 1 1", {"    -1", "    10", "     1", "     1", "     1", "     1", "    55"}, {{"MAXY", "-1"}}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=    21", false},
      {"1 -5 1 1 1", {"     1", "    -5", "     1", "     1", "     1", "     1", "    10"}, {{"MAXL", "-5"}}, {},
       NEEDS "    11 Z=     1 MZ=    11 AZ=    -7", false},
      {"1 1 -2000 1 1", {"     1", "     1", " -2000", "     1", "     1", "     1", "     1"}, {{"MAXG", "-2000"}},
       {},
       NEEDS "     2 Z=     1 MZ=     8 AZ= -1996", false},
      {"-1 -1 -1 1 1", {"    -1", "    -1", "    -1", "     1", "     1", "     1", "     0"},
       {{"MAXY", "-1"}, {"MAXL", "-1"}, {"MAXG", "-1"}}, {},
       NEEDS "     1 Z=     1 MZ=    -3 AZ=    -3", false},
      {"-1 1000 1 1 1", {"    -1", "  1000", "     1", "     1", "     1", "     1", "500500"}, {{"MAXY", "-1"}},
       {DZ_MSG "  500501", MZ_MSG " 1505501", AZ_MSG "    2001"},
       NEEDS "500501 Z=     1 MZ=****** AZ=  2001", false},
      // The needs of the largest headers, computed without wrapping.
      {"1 2147483647 1 1 1", {"     1", "******", "     1", "     1", "     1", "     1", "******"}, {},
       {DZ_MSG "********", MZ_MSG "********", AZ_MSG "********"},
       NEEDS "****** Z=     1 MZ=****** AZ=******", false},
      {"1 -2147483648 1 1 1", {"     1", "******", "     1", "     1", "     1", "     1", "******"},
       {{"MAXL", "-2147483648"}},
       {DZ_MSG "********", MZ_MSG "********"},
       NEEDS "****** Z=     1 MZ=****** AZ=******", false},
      {"1 1 1 -99999 999999", {"     1", "     1", "     1", "-99999", "999999", "******", "     1"}, {}, {},
       NEEDS "     2 Z=     1 MZ=     8 AZ=     5", true},
  };
  for (const Case& c : cases) check_case(c);
}

// --workspace auto: each capacity is the larger of the present one and the
// need, so every job whose counts are 0 or more passes the tests and the
// report shows the capacities used, asterisks where they outgrow I6.
// --workspace DZ,MZ,AZ: the tests against the capacities given, Z keeping
// its one element.
TEST(Workspace, SizedToTheJobOrGiven) {
  const std::vector<std::string> sized = {"--workspace", "auto"};
  const Case cases[] = {
      // A job the present workspace holds: the same records as without.
      {"5 10 100 1 5", {"     5", "    10", "   100", "     1", "     5", "     5", "    55"}, {}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=   126", true, kPresent, sized},
      // MZ alone grows: 3 x 232903 + 2728 + 1.
      {"1 682 1 1 1", {"     1", "   682", "     1", "     1", "     1", "     1", "232903"}, {}, {},
       NEEDS "232904 Z=     1 MZ=701438 AZ=  1367", true,
       //                    1         2         3         4         5         6
       //           123456789012345678901234567890123456789012345678901234567890
       " PRESENT DIMENSIONS:  DZ=300000 Z=     1 MZ=701438 AZ=  1500", sized},
      // All three: 775 x 776 / 2 + 1, 3 x 300700 + 3100 + 1, 1 + 1550 + 1 + 1.
      {"1 775 1 1 1", {"     1", "   775", "     1", "     1", "     1", "     1", "300700"}, {}, {},
       NEEDS "300701 Z=     1 MZ=905201 AZ=  1553", true,
       " PRESENT DIMENSIONS:  DZ=300701 Z=     1 MZ=905201 AZ=  1553", sized},
      // Capacities of seven digits show as asterisks, as the needs do.
      {"1 1000 1 1 1", {"     1", "  1000", "     1", "     1", "     1", "     1", "500500"}, {}, {},
       NEEDS "500501 Z=     1 MZ=****** AZ=  2003", true,
       " PRESENT DIMENSIONS:  DZ=500501 Z=     1 MZ=****** AZ=  2003", sized},
      // AZ alone: 100 + 20 + 1479 + 1.
      {"100 10 1479 1 1", {"   100", "    10", "  1479", "     1", "     1", "     1", "    55"}, {}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=  1600", true,
       " PRESENT DIMENSIONS:  DZ=300000 Z=     1 MZ=700000 AZ=  1600", sized},
      // A negative count is refused whatever the sizing.
      {"1 -5 1 1 1", {"     1", "    -5", "     1", "     1", "     1", "     1", "    10"}, {{"MAXL", "-5"}}, {},
       NEEDS "    11 Z=     1 MZ=    11 AZ=    -7", false, kPresent, sized},
      // Given capacities equal to the needs pass; one less fails.
      {"5 10 100 1 5", {"     5", "    10", "   100", "     1", "     5", "     5", "    55"}, {}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=   126", true,
       " PRESENT DIMENSIONS:  DZ=    56 Z=     1 MZ=   206 AZ=   126", {"--workspace", "56,206,126"}},
      {"5 10 100 1 5", {"     5", "    10", "   100", "     1", "     5", "     5", "    55"}, {},
       {DZ_MSG "      56", AZ_MSG "     126"},
       NEEDS "    56 Z=     1 MZ=   206 AZ=   126", false,
       " PRESENT DIMENSIONS:  DZ=    55 Z=     1 MZ=   206 AZ=   125", {"--workspace=55,206,125"}},
      {"1 0 1 1 1", {"     1", "     0", "     1", "     1", "     1", "     1", "     0"}, {},
       {DZ_MSG "       1", MZ_MSG "       1", AZ_MSG "       3"},
       NEEDS "     1 Z=     1 MZ=     1 AZ=     3", false,
       " PRESENT DIMENSIONS:  DZ=     0 Z=     1 MZ=     0 AZ=     0", {"--workspace", "0,0,0"}},
      {"1 10 1 1 1", {"     1", "    10", "     1", "     1", "     1", "     1", "    55"}, {}, {},
       NEEDS "    56 Z=     1 MZ=   206 AZ=    23", true,
       " PRESENT DIMENSIONS:  DZ=****** Z=     1 MZ=****** AZ=  1500", {"--workspace", "1000000,99999999999,1500"}},
      // The later of two --workspace options counts.
      {"1 682 1 1 1", {"     1", "   682", "     1", "     1", "     1", "     1", "232903"}, {},
       {MZ_MSG "  701438"},
       NEEDS "232904 Z=     1 MZ=701438 AZ=  1367", false, kPresent, {"--workspace", "auto", "--workspace=300000,700000,1500"}},
  };
  for (const Case& c : cases) check_case(c);
}

// The bytes a job's storage takes: DZ in 8-byte reals, MZ in 4-byte counts,
// AZ in names of 8, and with the added outputs a copy of each triangle
// (NTM 8-byte reals and 3 NTM counts). Worked out from the needs by hand.
TEST(Workspace, StorageBytes) {
  struct Case {
    const char* what;
    matrices::Dimensions dims;
    std::int64_t plain, with_copies;
  };
  constexpr std::int64_t kSaturated = std::numeric_limits<std::int64_t>::max();
  const Case cases[] = {
      // 56 x 8 + 206 x 4 + 126 x 8 = 2280; copies 55 x 20.
      {"5 years, 10 locations, 100 genotypes", matrices::dimensions(5, 10, 100, 1, 5), 2280, 3380},
      // 125251 x 8 + 377751 x 4 + 1003 x 8 = 2521036; copies 125250 x 20.
      {"500 locations", matrices::dimensions(1, 500, 1, 1, 1), 2521036, 5026036},
      // No location: DZ 1, MZ 1, AZ 3.
      {"no location", matrices::dimensions(1, 0, 1, 1, 1), 8 + 4 + 24, 36},
      // NTM 2147516416 leaves 32 bits: 2147516417 x 8 + 6442811393 x 4 +
      // 131075 x 8.
      {"65536 locations", matrices::dimensions(1, 65536, 1, 1, 1), 42952425508, 42952425508 + 2147516416LL * 20},
      // 2^31 - 1 genotype names: 2147483651 x 8 + 8 x 4 + 2 x 8.
      {"the most genotypes", matrices::dimensions(1, 1, 2147483647, 1, 1), 17179869256, 17179869256 + 20},
      {"the most locations", matrices::dimensions(1, 2147483647, 1, 1, 1), kSaturated, kSaturated},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(job::storage_bytes(matrices::needs(c.dims)), c.plain);
    // A snapshot for the added outputs: 36 bytes a cell (the sums, the
    // values, the correlations before a conversion and three counts: 9 / 5
    // of the copies' 20) and what each location's status, marginals and
    // elimination take.
    const std::int64_t per_location = 4 * 4 + static_cast<std::int64_t>(sizeof(screening::Elimination));
    const std::int64_t snapshot =
        c.with_copies == kSaturated ? kSaturated : (c.with_copies - c.plain) / 5 * 9 + per_location * c.dims.maxl;
    EXPECT_EQ(job::snapshot_bytes(c.dims.maxl), snapshot);
  }
}

// The memory a job may take: a header whose storage exceeds it is refused
// before anything is allocated, with the need and the limit on the console
// and in the line on standard error; a storage equal to the limit passes.
// 500 locations, 1 year, 1 genotype take 2521036 bytes (StorageBytes).
TEST(Workspace, MemoryLimit) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool refused;
    std::string console;  // the memory record, when refused
    std::string line;     // the refusal line, when refused
  };
  const Case cases[] = {
      {"limit equal to the storage", {"--workspace", "auto", "--memory-limit", "2521036"}, false, "", ""},
      {"one byte less", {"--workspace", "auto", "--memory-limit=2521035"}, true,
       " NOT ENOUGH MEMORY: THE WORKSPACE NEEDS 2521036 BYTES, THE MEMORY LIMIT IS 2521035 BYTES",
       "proxscreen: job.PRX:1: job refused: not enough memory: the workspace of this job needs 2521036 bytes "
       "(2.4 MiB) and the memory limit allows 2521035 bytes (2.4 MiB), as --memory-limit sets it\n"},
      {"a limit in MiB", {"--memory-limit", "1M", "--workspace", "auto"}, true,
       " NOT ENOUGH MEMORY: THE WORKSPACE NEEDS 2521036 BYTES, THE MEMORY LIMIT IS 1048576 BYTES",
       "proxscreen: job.PRX:1: job refused: not enough memory: the workspace of this job needs 2521036 bytes "
       "(2.4 MiB) and the memory limit allows 1048576 bytes (1.0 MiB), as --memory-limit sets it\n"},
      {"a limit in GiB", {"--memory-limit", "1G", "--workspace", "auto"}, false, "", ""},
  };
  // The NAQ file fits the header: a job that passes runs to its end, which
  // comes after the names since the PRX file holds no year block.
  std::string naq = "T\n1 500 1\nY1\n";
  for (int i = 1; i <= 500; ++i) naq += "L" + std::to_string(i) + "\n";
  naq += "G1\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    testing_support::RunOptions options;
    options.args = c.args;
    const auto r = run_job(dir, "1 500 1 1 1\n     U     C     C     N\n", naq, options);
    if (!c.refused) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.err, "");
      continue;
    }
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.err, c.line);
    //                                                            1         2         3         4         5         6
    //                                                   123456789012345678901234567890123456789012345678901234567890
    const std::vector<std::string> console = {c.console, "", " DIMENSIONS OF ARRAYS:",
                                              " PRESENT DIMENSIONS:  DZ=300000 Z=     1 MZ=700000 AZ=  1500",
                                              NEEDS "125251 Z=     1 MZ=377751 AZ=  1003"};
    EXPECT_EQ(console_after_dialogue(r), console);
    // The listing holds the header block and the report, the EMA and MAE files
    // their header record.
    const auto elm = split(dir.read("job.ELM"));
    EXPECT_EQ(std::vector<std::string>(elm.begin() + 7, elm.end()),
              std::vector<std::string>(console.begin() + 1, console.end()));
    EXPECT_EQ(dir.read("job.EMA"), "     1   500     1     1     1     1125250\r\n");
  }
}

// Under the address sanitizer an allocation the system refuses stops the
// program instead of failing, and the sanitizer's own reservations exceed
// any address-space limit; the thread sanitizer reserves its own shadow
// memory as well.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerReservesMemory = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerReservesMemory = true;
#else
constexpr bool kSanitizerReservesMemory = false;
#endif
#else
constexpr bool kSanitizerReservesMemory = false;
#endif

// The storage is what the job needs, not the capacities; storage the system
// cannot provide leaves nothing held.
TEST(Workspace, AllocatedInTheSizesTheJobNeeds) {
  job::Workspace w;
  ASSERT_TRUE(w.allocate(matrices::needs(matrices::dimensions(5, 10, 100, 1, 5))));
  EXPECT_EQ(w.DZ().size(), 56u);
  EXPECT_EQ(w.MZ().size(), 206u);
  EXPECT_EQ(w.AZ().size(), 126u);
  EXPECT_TRUE(std::all_of(w.DZ().begin(), w.DZ().end(), [](double v) { return v == 0.0; }));
  EXPECT_TRUE(std::all_of(w.MZ().begin(), w.MZ().end(), [](std::int32_t v) { return v == 0; }));

  if (kSanitizerReservesMemory) GTEST_SKIP() << "the sanitizer stops the program at an allocation it cannot make";
  // 2^45 reals: 256 TiB, more than any address space holds.
  const matrices::Needs huge{std::int64_t{1} << 45, 1, 1, 1};
  EXPECT_FALSE(w.allocate(huge));
  EXPECT_TRUE(w.DZ().empty());
  EXPECT_TRUE(w.MZ().empty());
}

// Within the memory limit but beyond what the system provides (an address
// space of 128 MiB): refused with status 3, its line saying so. 5000
// locations take DZ 12502501 x 8 + MZ (37507500 + 20001) x 4 + AZ 10003 x 8
// = 250210036 bytes, more than is left beside the program.
TEST(Workspace, StorageTheSystemCannotProvide) {
  if (testing_support::kWindows) GTEST_SKIP() << "an address-space limit needs POSIX resource limits";
  if (kSanitizerReservesMemory) GTEST_SKIP() << "the sanitizer reserves more address space than the limit";
  TempDir dir;
  testing_support::RunOptions options;
  options.args = {"--workspace", "auto", "--memory-limit", "1G"};
  options.address_space = std::int64_t{128} << 20;
  const auto r = run_job(dir, "1 5000 1 1 1\n     U     C     C     N\n", "T\n1 5000 1\n", options);
  EXPECT_EQ(r.status, 3) << r.err;
  EXPECT_EQ(r.signal, 0);
  EXPECT_EQ(r.err, "proxscreen: job.PRX:1: job refused: not enough memory: the workspace of this job needs "
                   "250210036 bytes (238.6 MiB), which the system could not provide; the memory limit allows "
                   "1073741824 bytes (1.0 GiB), as --memory-limit sets it\n");
  const auto con = console_after_dialogue(r);
  ASSERT_FALSE(con.empty());
  EXPECT_EQ(con[0], " NOT ENOUGH MEMORY: THE WORKSPACE NEEDS 250210036 BYTES, MORE THAN THE SYSTEM CAN PROVIDE");
}

// A refused job leaves outputs that existed before with this run's records only.
TEST(Workspace, RefusedJobReplacesOldOutputs) {
  TempDir dir;
  for (const char* f : {"job.ELM", "job.EMA", "job.MAE"}) dir.write(f, std::string(100000, 'x') + "\r\n");
  const auto r = run_job(dir, "1 682 1 1 1\n     U     S     C     N\n", "T\n1 682 1\n");
  EXPECT_EQ(r.status, 3) << r.err;
  //                                       1         2         3         4
  //                              123456789012345678901234567890123456789012
  EXPECT_EQ(dir.read("job.EMA"), "     1   682     1     1     1     1232903\r\n");
  EXPECT_EQ(dir.read("job.MAE"), "     1   682     1     1     1     1232903\r\n");
  EXPECT_EQ(split(dir.read("job.ELM")).size(), 7u + 4u);
}

// The header is one free-form read: it may run over several records, and
// the option record is the one after the record holding IYF.
TEST(Workspace, HeaderOverSeveralRecords) {
  TempDir dir;
  const auto r = run_job(dir, "5\n\n10, 100\n   1   5   extra values skipped\n     W     R     S     Z\n",
                         "T\n-9 -9 -9\n");
  EXPECT_EQ(r.status, 3) << r.err;  // the NAQ counts differ
  const auto elm = split(dir.read("job.ELM"));
  ASSERT_GE(elm.size(), 18u);
  EXPECT_EQ(elm[0], kLabels[0] + "     5");
  EXPECT_EQ(elm[1], kLabels[1] + "    10");
  EXPECT_EQ(elm[2], kLabels[2] + "   100");
  EXPECT_EQ(elm[3], kLabels[3] + "     1");
  EXPECT_EQ(elm[4], kLabels[4] + "     5");
  EXPECT_EQ(elm[13], " Weighted (W) or unweighted (U) analysis (WEIGHT) W");
  EXPECT_EQ(elm[16], " Normal (N) or Z (Z) average correlation (CORTYP) Z");
}

// Faults in the header are fatal: the outputs exist and are empty, the
// console holds the dialogue alone and the message goes to standard error.
TEST(Workspace, FaultsInTheHeader) {
  struct Case {
    const char* prx;
    std::vector<std::string> in_err;
  };
  const Case cases[] = {
      {"", {"end of file", "PRX", "job.PRX"}},
      {"\n\n", {"end of file", "PRX", "job.PRX"}},
      {"5 10 100 1\n", {"end of file", "PRX", "job.PRX"}},
      {"5 10 abc 1 5\n", {"unreadable value", "PRX", "job.PRX", "job.PRX:1: ", "abc"}},
      {"5 10\n100 1 x5\n", {"unreadable value", "PRX", "job.PRX", "job.PRX:2: ", "x5"}},
      {"5 10 100 1 5.5\n", {"unreadable value", "PRX", "job.PRX:1: ", "5.5"}},
      {"1 3000000000 1 1 1\n", {"value out of range", "PRX", "job.PRX:1: ", "3000000000"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("PRX \"") + c.prx + '"');
    TempDir dir;
    const auto r = run_job(dir, c.prx, "T\n1 1 1\nY\nL\nG\n");
    EXPECT_EQ(r.status, 1);
    for (const auto& t : c.in_err) EXPECT_NE(r.err.find(t), std::string::npos) << "no \"" << t << "\" in " << r.err;
    EXPECT_EQ(r.out, testing_support::default_dialogue());
    for (const char* f : {"job.ELM", "job.EMA", "job.MAE"}) {
      EXPECT_TRUE(dir.exists(f)) << f;
      EXPECT_EQ(dir.read(f), "") << f;
    }
  }
}

}  // namespace

// A header that claims far more than the file holds costs only the memory
// the rows that arrive fill: a 45-byte PRX file of 20000 locations ends at
// once, holding a few MB, though its workspace is 4 GB (DZ 200010001 x 8 +
// MZ 600110001 x 4 bytes), which the system hands out cleared and untouched.
TEST(Workspace, AShortFileCostsWhatItHolds) {
  if (kSanitizerReservesMemory) GTEST_SKIP() << "the sanitizer reserves memory for every allocation";
  constexpr int kLocations = 20000;
  std::string naq = "T\n1 " + std::to_string(kLocations) + " 1\nY1\n";
  for (int k = 1; k <= kLocations; ++k) naq += "L" + std::to_string(k) + "\n";
  naq += "G1\n";
  const std::string prx = "1 " + std::to_string(kLocations) + " 1 1 1\n     W     R     C     Z\n1\n1.0\n";
  ASSERT_EQ(prx.size(), 45u);
  TempDir dir;
  testing_support::RunOptions options;
  options.args = {"--workspace", "auto"};
  const auto r = run_job(dir, prx, naq, options);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "proxscreen: job.PRX:5: end of file: year 1 (Y1): the proximities (PII) end in row 2 of 20000, "
                   "before its first value; the year block of the PRX file is incomplete\n");
  EXPECT_LT(r.max_rss_kb, 64 * 1024) << "the program held " << r.max_rss_kb << " KiB";
}

// --memory-limit covers the whole job, the tables and the report included:
// a job whose storage with them exceeds the limit is refused before any of
// it is allocated, its line giving the part of each; with the limit at
// the storage it needs it runs, and its peak stays within the limit.
TEST(Workspace, MemoryLimitCoversTheAddedOutputs) {
  if (kSanitizerReservesMemory) GTEST_SKIP() << "the sanitizer holds memory of its own beside the job's";
  if (testing_support::kWindows) GTEST_SKIP() << "the peak of a run is read from POSIX resource usage";
  bench::JobModel model({200, 4, 30, 11, bench::Elimination::Few});
  std::string prx = model.prx_head();
  for (int t = 0; t < 4; ++t) {
    model.next_year();
    model.append_block(prx);
  }
  TempDir dir;
  dir.write("job.PRX", prx);
  dir.write("job.NAQ", model.naq_text());
  testing_support::RunOptions o;
  o.args = {"--tables", "--report", "--memory-limit", "1M", "job"};
  const auto refused = testing_support::run_program(dir.path(), "", o);
  EXPECT_EQ(refused.status, 3);
  const std::string head = "proxscreen: job.PRX:1: job refused: not enough memory: this job needs ";
  ASSERT_EQ(refused.err.rfind(head, 0), 0u) << refused.err;
  EXPECT_NE(refused.err.find(" for its workspace and "), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find(" for its tables and report; the memory limit allows 1048576 bytes (1.0 MiB)"),
            std::string::npos)
      << refused.err;
  // As any refused job's: the tables hold their header rows, the report says
  // why.
  const std::string pairs = dir.read("job.pairs.csv");
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), '\n'), 1);
  EXPECT_NE(dir.read("job.html").find("Job refused"), std::string::npos);
  const std::int64_t needs = std::stoll(refused.err.substr(head.size()));

  o.args = {"--tables", "--report", "--memory-limit", std::to_string(needs), "job"};
  const auto ran = testing_support::run_program(dir.path(), "", o);
  EXPECT_EQ(ran.status, 0) << ran.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("job.html")));
  // The program's own code and libraries come on top of what the job holds.
  constexpr long kProgramKiB = 16 * 1024;
  EXPECT_LE(ran.max_rss_kb, needs / 1024 + kProgramKiB) << "needs " << needs << " bytes";
  o.args = {"--tables", "--report", "--memory-limit", std::to_string(needs - 1), "job"};
  EXPECT_EQ(testing_support::run_program(dir.path(), "", o).status, 3);
}

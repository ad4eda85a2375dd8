// Hostile input files: the wrong kind of file, files cut short anywhere, values
// beyond their range or not numbers at all, stray bytes, and records of many
// megabytes. The run either does the job or stops with a message that names
// the kind of fault, the file, the record and the offending text, exit status
// 1, and the records written before the fault intact.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "faults/fault_support.hpp"

namespace faults {
namespace {

TEST(InputFaults, InputThatIsAFolderOrMissing) {
  struct Case {
    std::size_t role;  // 0 PRX, 1 NAQ
    const char* name;
    const char* why;
  };
  const Case cases[] = {
      {0, "folder", "folder as PRX file"},
      {1, "folder", "folder as NAQ file"},
      {0, "missing.dat", "missing PRX file"},
      {1, "missing.dat", "missing NAQ file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    TempDir dir;
    write_inputs(dir, prx_text(), naq_text());
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("folder")));
    const auto before = snapshot(dir.path());
    auto names = kNames;
    names[c.role] = c.name;
    const RunResult r = testing_support::run_program(dir.path(), named_answers(names));
    expect_fatal(r, {"cannot open", kRoles[c.role], c.name});
    EXPECT_EQ(changes(before, snapshot(dir.path())), "");
  }
}

// The PRX file cut at every kind of place. Records 12 to 20 are the second
// year block. The message says what was cut short: the header, the option
// record, or in a year block the year, the matrix, the row and how much of
// it was there.
TEST(InputFaults, PrxFileCutShort) {
  struct Case {
    const char* where;
    std::size_t whole;     // records kept whole
    std::string partial;   // then this much of the next record
    long record;           // where the end of file is met
    std::string detail;    // the message after "end of file: "
  };
  const std::string block = "; the year block of the PRX file is incomplete";
  const Case cases[] = {
      {"inside the header", 0, "2 2 1", 1,
       "the PRX file ends in its header (MAXY, MAXL, MAXG, IYS, IYF), after 3 of its 5 values"},
      {"after a short header record", 0, "2 2 1\n", 2,
       "the PRX file ends in its header (MAXY, MAXL, MAXG, IYS, IYF), after 3 of its 5 values"},
      {"an empty file", 0, "", 1, "the PRX file ends in its header (MAXY, MAXL, MAXG, IYS, IYF), before the first value"},
      {"before the option record", 1, "", 2, "the PRX file ends before the option record"},
      {"before the first row of year 1", 3, "", 4,
       "year 1 (Y1): the proximities (PII) end in row 1 of 2, before its first value" + block},
      {"in the middle of PII row 2 of year 1", 4, "0.5", 5,
       "year 1 (Y1): the proximities (PII) end in row 2 of 2, after 1 of its 2 values" + block},
      {"before the first row of year 2", 12, "", 13,
       "year 2 (Y2): the proximities (PII) end in row 1 of 2, before its first value" + block},
      {"between the PII rows", 13, "", 14,
       "year 2 (Y2): the proximities (PII) end in row 2 of 2, before its first value" + block},
      {"in the middle of a PII row", 13, "0.25", 14,
       "year 2 (Y2): the proximities (PII) end in row 2 of 2, after 1 of its 2 values" + block},
      {"in the middle of a PII row, after a blank", 13, "0.25 ", 14,
       "year 2 (Y2): the proximities (PII) end in row 2 of 2, after 1 of its 2 values" + block},
      {"between PII and EII", 14, "", 15,
       "year 2 (Y2): the genotype comparisons (EII) end in row 1 of 2, before its marginal g_com" + block},
      {"between the EII rows", 15, "", 16,
       "year 2 (Y2): the genotype comparisons (EII) end in row 2 of 2, before its marginal g_com" + block},
      {"after a marginal", 15, "6", 16,
       "year 2 (Y2): the genotype comparisons (EII) end in row 2 of 2, after its marginal g_com and 0 of its 2 "
       "cells" + block},
      {"in the middle of an EII row", 15, "6 6", 16,
       "year 2 (Y2): the genotype comparisons (EII) end in row 2 of 2, after its marginal g_com and 1 of its 2 "
       "cells" + block},
      {"between EII and ZII", 16, "", 17,
       "year 2 (Y2): the location comparisons (ZII) end in row 1 of 2, before its marginal l_com" + block},
      {"between the ZII rows", 17, "", 18,
       "year 2 (Y2): the location comparisons (ZII) end in row 2 of 2, before its marginal l_com" + block},
      {"in the middle of a ZII row", 17, "3 3", 18,
       "year 2 (Y2): the location comparisons (ZII) end in row 2 of 2, after its marginal l_com and 1 of its 2 "
       "cells" + block},
      {"between ZII and KII", 18, "", 19,
       "year 2 (Y2): the year comparisons (KII) end in row 1 of 2, before its marginal y_com" + block},
      {"between the KII rows", 19, "", 20,
       "year 2 (Y2): the year comparisons (KII) end in row 2 of 2, before its marginal y_com" + block},
      {"in the middle of a KII row", 19, "1 1", 20,
       "year 2 (Y2): the year comparisons (KII) end in row 2 of 2, after its marginal y_com and 1 of its 2 cells" +
           block},
  };
  const Outputs complete = complete_run(prx_text(), naq_text());
  const std::string year2_label = "     2    Y2      \r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::vector<std::string> kept(kPrxRecords.begin(), kPrxRecords.begin() + static_cast<long>(c.whole));
    const std::string prx = lines(kept) + c.partial;
    TempDir dir;
    write_inputs(dir, prx, naq_text());
    const RunResult r = testing_support::run_program(dir.path(), named_answers());
    expect_fatal(r, {"end of file", "PRX", kNames[0], c.record, ""});
    EXPECT_EQ(r.err, "proxscreen: " + kNames[0] + ":" + std::to_string(c.record) + ": end of file: " + c.detail + "\n");
    const Outputs got = read_outputs(dir);
    expect_whole_prefixes(got, complete);
    EXPECT_EQ(dir.read(kNames[0]), prx) << "the input was changed";
    if (c.whole <= 1) {
      // Nothing of the job was written beyond the header records.
      EXPECT_FALSE(contains(got.ema, "Y1"));
    }
    if (c.whole >= 12) {
      // Year 1 is complete; year 2 has its label and heading, and the last
      // progress line names the step that was cut off.
      EXPECT_TRUE(ends_with(got.ema, year2_label));
      EXPECT_TRUE(ends_with(got.mae, year2_label));
      EXPECT_TRUE(ends_with(got.elm, "   For year Y2      \r\n Read cummulative matrices\r\n"));
      EXPECT_TRUE(ends_with(r.out, "   For year Y2      \r\n Read cummulative matrices\r\n"));
    }
  }
}

// The NAQ file cut short: the title, the counts (how many were there), and
// which name of which table is missing.
TEST(InputFaults, NaqFileCutShort) {
  struct Case {
    const char* where;
    std::size_t whole;
    std::string partial;
    long record;
    std::string detail;
  };
  const Case cases[] = {
      {"empty file", 0, "", 1, "the NAQ file ends before the job title"},
      {"before the counts", 1, "", 2, "the NAQ file ends in its counts of years, locations and genotypes, before the first"},
      {"inside the counts", 1, "2 2", 2, "the NAQ file ends in its counts of years, locations and genotypes, after 2 of the 3"},
      {"before the year names", 2, "", 3, "the NAQ file ends in the year names, before name 1 of 2"},
      {"inside the year names", 3, "", 4, "the NAQ file ends in the year names, before name 2 of 2"},
      {"inside the location names", 5, "", 6, "the NAQ file ends in the location names, before name 2 of 2"},
      {"before the genotype names", 6, "", 7, "the NAQ file ends in the genotype names, before name 1 of 1"},
  };
  const Outputs complete = complete_run(prx_text(), naq_text());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    const std::vector<std::string> kept(kNaqRecords.begin(), kNaqRecords.begin() + static_cast<long>(c.whole));
    TempDir dir;
    write_inputs(dir, prx_text(), lines(kept) + c.partial);
    const RunResult r = testing_support::run_program(dir.path(), named_answers());
    expect_fatal(r, {"end of file", "NAQ", kNames[1], c.record, ""});
    EXPECT_EQ(r.err, "proxscreen: " + kNames[1] + ":" + std::to_string(c.record) + ": end of file: " + c.detail + "\n");
    // The title is the only NAQ record that reaches the outputs before the
    // names, so a cut file leaves at most the header records and the title.
    Outputs got = read_outputs(dir);
    EXPECT_FALSE(contains(got.ema, "Y1"));
    if (c.whole == 0) expect_whole_prefixes(got, complete);
  }
}

// One PRX record replaced by a hostile one. The expected kind is left empty
// where any clear kind will do.
struct ValueCase {
  const char* what;
  std::size_t number;       // PRX record replaced
  std::string replacement;
  int status;
  std::string_view kind = {};
  std::string text = {};    // as the message shows it
};

TEST(InputFaults, HostileValues) {
  using namespace std::string_literals;
  const ValueCase cases[] = {
      // Year index: a position in the year-name table of MAXY = 2 entries.
      {"year index 0", 3, "0", 1, {}, "\"0\""},
      {"negative year index", 3, "-1", 1, {}, "\"-1\""},
      {"year index above MAXY", 3, "3", 1, {}, "\"3\""},
      {"year index above MAXY in year 2", 12, "3", 1, {}, "\"3\""},
      {"year index beyond 32 bits", 3, "2147483648", 1, "value out of range", "2147483648"},
      {"year index that is a real", 3, "1.0", 1, "unreadable value", "1.0"},
      {"year index with a plus sign", 3, "+1", 0},
      // The text shown is the index as written, not the number it reads as
      // ("-010" came from the PRX fuzz target).
      {"year index with a leading zero", 3, "-010", 1, {}, "\"-010\""},
      {"year index with a plus sign above MAXY", 12, "+3", 1, {}, "\"+3\""},
      // Counts at and past the 32-bit range.
      {"count 2147483647", 6, "4 2147483647", 0},
      {"count 2147483648", 6, "4 2147483648", 1, "value out of range", "2147483648"},
      {"count -2147483648", 6, "4 -2147483648", 0},
      {"count -2147483649", 6, "4 -2147483649", 1, "value out of range", "-2147483649"},
      {"count of 23 digits", 6, "4 99999999999999999999999", 1, "value out of range", "99999999999999999999999"},
      {"header value beyond 32 bits", 1, "2147483648 2 1 1 2", 1, "value out of range", "2147483648"},
      {"header years at both ends of 32 bits", 1, "2 2 1 -2147483648 2147483647", 0},
      {"count that is a real", 7, "4 4.0 4", 1, "unreadable value", "4.0"},
      // Reals.
      {"real 1e999", 4, "1e999", 1, "value out of range", "1e999"},
      {"real -1D999", 4, "-1D999", 1, "value out of range", "-1D999"},
      {"real 1.8e308", 4, "1.8e308", 1, "value out of range", "1.8e308"},
      {"largest real", 4, "1.7976931348623157e308", 0},
      {"real with an exponent of 20 digits", 4, "1e99999999999999999999", 1, "value out of range", "1e99999999999999999999"},
      {"real inf", 4, "inf", 1, "unreadable value", "\"inf\""},
      {"real -Infinity", 4, "-Infinity", 1, "unreadable value", "-Infinity"},
      {"real nan", 4, "nan", 1, "unreadable value", "\"nan\""},
      {"real in hexadecimal", 4, "0x1p3", 1, "unreadable value", "0x1p3"},
      {"real with a letter after it", 4, "1.0f", 1, "unreadable value", "1.0f"},
      {"real of an exponent letter alone", 4, "1e", 1, "unreadable value", "\"1e\""},
      // Repeat counts.
      {"repeat count 0", 5, "0*5 2.0", 1, {}, "0*5"},
      {"repeat count -1", 5, "-1*5 2.0", 1, {}, "-1*5"},
      {"repeat count of 11 digits", 5, "99999999999*5", 1, "value out of range", "99999999999*5"},
      {"repeat count filling the row", 5, "2*0.5", 0},
      // Stray bytes in numbers are shown escaped.
      {"NUL after a digit", 4, "1\0"s, 1, "unreadable value", "1\\x00"},
      {"NUL alone", 4, "\0"s, 1, "unreadable value", "\\x00"},
      {"UTF-8 letter", 4, "\xC3\xA9", 1, "unreadable value", "\\xC3\\xA9"},
      {"invalid UTF-8 after a point", 4, "1.\xFF\xFE", 1, "unreadable value", "1.\\xFF\\xFE"},
      {"control byte inside a count", 6, "4 4\x01", 1, "unreadable value", "4\\x01"},
  };
  const Outputs complete = complete_run(prx_text(), naq_text());
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string prx = prx_with(c.number, c.replacement);
    TempDir dir;
    write_inputs(dir, prx, naq_text());
    const RunResult r = testing_support::run_program(dir.path(), named_answers());
    if (c.status == 0) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(r.signal, 0);
      continue;
    }
    expect_fatal(r, {c.kind, "PRX", kNames[0], static_cast<long>(c.number), c.text});
    // The raw bytes themselves never reach the console.
    EXPECT_EQ(r.err.find('\0'), std::string::npos);
    EXPECT_EQ(r.err.find('\xFF'), std::string::npos);
    if (c.number >= 3) expect_whole_prefixes(read_outputs(dir), complete);
  }
}

// A year record without a value leaves the year index at no year at all; the
// message points at that record, not at the last value read before it, and
// shows the record's text rather than a number that is not in the file.
// ("/0." came from the PRX fuzz target.)
TEST(InputFaults, YearRecordWithoutAValue) {
  const struct {
    const char* record;
    const char* shown;
  } cases[] = {{"/", "\"/\""}, {",", "\",\""}, {"1*", "\"1*\""}, {"/0.", "\"/"}};
  for (const auto& c : cases) {
    for (std::size_t number : {std::size_t{3}, std::size_t{12}}) {
      SCOPED_TRACE(std::string(c.record) + " as record " + std::to_string(number));
      TempDir dir;
      write_inputs(dir, prx_with(number, c.record), naq_text());
      const RunResult r = testing_support::run_program(dir.path(), named_answers());
      expect_fatal(r, {"", "PRX", kNames[0], static_cast<long>(number), c.shown});
    }
  }
}

TEST(InputFaults, TinyRealReadsAsZero) {
  TempDir dir;
  write_inputs(dir, prx_with(4, "1e-999"), naq_text());
  const RunResult r = testing_support::run_program(dir.path(), named_answers());
  ASSERT_EQ(r.status, 0) << r.err;
  // MAE proximity row 1 of year 1: I4, I7, then E16.8 from column 12; the
  // sum of 1.0 would average to 0.25 over its 4 genotype comparisons.
  //                    1234567890123456789012345678
  EXPECT_TRUE(contains(dir.read(kNames[4]), "   1      1  0.00000000E+00\r\n"));
  EXPECT_TRUE(contains(complete_run(prx_text(), naq_text()).mae, "   1      1  0.25000000E+00\r\n"));
}

// Names take any bytes: NUL, bytes that are no UTF-8, and multi-byte letters
// go through to the listing untouched.
TEST(InputFaults, StrayBytesInNames) {
  const std::string title = std::string("T") + '\0' + "\xFF\xC3\xA9 end";  // 9 bytes
  const std::string year1 = std::string("Y") + '\0' + "1";                 // 3 bytes
  const std::vector<std::string> naq = {title, "2 2 1", year1, "Y2", "L\xFF", "\xC3\xA9", "G\x01"};
  TempDir dir;
  write_inputs(dir, prx_text(), lines(naq));
  const RunResult r = testing_support::run_program(dir.path(), named_answers());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string ema = dir.read(kNames[3]);
  // Title copy, A50: the title and 41 blanks. Year label I6, 4X, A8.
  EXPECT_TRUE(contains(ema, "\r\n" + title + std::string(41, ' ') + "\r\n"));
  EXPECT_TRUE(contains(ema, "\r\n     1    " + year1 + "     \r\n"));
  // Reduced proximity row: I6, 1X, A8, 1X, then E16.8 from column 17.
  EXPECT_TRUE(contains(ema, "\r\n     1 L\xFF      "));
  EXPECT_TRUE(contains(ema, "\r\n     2 \xC3\xA9      "));
}

TEST(InputFaults, FilesWithoutFinalLineFeed) {
  const Outputs complete = complete_run(prx_text(), naq_text());
  const std::string prx = prx_text(), naq = naq_text();
  const struct {
    const char* what;
    std::string prx, naq;
  } cases[] = {
      {"PRX", prx.substr(0, prx.size() - 1), naq},
      {"NAQ", prx, naq.substr(0, naq.size() - 1)},
      {"both", prx.substr(0, prx.size() - 1), naq.substr(0, naq.size() - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_inputs(dir, c.prx, c.naq);
    const RunResult r = testing_support::run_program(dir.path(), named_answers());
    ASSERT_EQ(r.status, 0) << r.err;
    const Outputs got = read_outputs(dir);
    EXPECT_EQ(got.elm, complete.elm);
    EXPECT_EQ(got.ema, complete.ema);
    EXPECT_EQ(got.mae, complete.mae);
  }
}

// Records of 50 MB: the job is done or refused with a short message, in
// memory that does not grow with the record.
struct BigRecord {
  const char* what;
  std::size_t role;    // 0 PRX, 1 NAQ
  std::size_t number;  // record replaced
  std::string head;    // the record: head, `count` times `piece`, tail
  std::string piece;
  std::size_t count;
  std::string tail;
  bool done;           // the job is done as with the plain files
};

// Writes the file with the big record straight to disk, so that the test
// itself never holds it: the program's memory is measured from a fork of it.
void write_big(const TempDir& dir, const BigRecord& c) {
  const auto& records = c.role == 0 ? kPrxRecords : kNaqRecords;
  std::ofstream f(dir.file(kNames[c.role]), std::ios::binary);
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (k + 1 != c.number) {
      f << records[k] << '\n';
      continue;
    }
    f << c.head;
    std::string block;
    while (block.size() < (1u << 20)) block += c.piece;
    const std::size_t per_block = block.size() / c.piece.size();
    std::size_t left = c.count;
    for (; left >= per_block; left -= per_block) f.write(block.data(), static_cast<std::streamsize>(block.size()));
    f.write(block.data(), static_cast<std::streamsize>(left * c.piece.size()));
    f << c.tail << '\n';
  }
}

TEST(InputFaults, RecordsOfFiftyMegabytes) {
  constexpr std::size_t kBig = 50'000'000;
  const BigRecord cases[] = {
      {"PRX row padded with blanks", 0, 5, "0.5", " ", kBig, "2.0", true},
      {"PRX row padded with tabs", 0, 5, "0.5", "\t", kBig, "2.0", true},
      {"PRX row followed by empty records", 0, 5, "0.5 2.0", "\n", kBig, "", true},
      {"PRX row with values it does not need", 0, 5, "0.5 2.0", " 9", kBig / 2, "", true},
      {"PRX option record", 0, 2, "     W     C     C     N", "z", kBig, "", true},
      {"PRX row of junk", 0, 5, "", "x", kBig, "", false},
      {"PRX row of one long number", 0, 5, "0.5 ", "7", kBig, "", false},
      {"NAQ title", 1, 1, "", "T", kBig, "", false},
  };
  const Outputs complete = complete_run(prx_text(), naq_text());
  TempDir plain;
  write_inputs(plain, prx_text(), naq_text());

  for (const BigRecord& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    write_inputs(dir, prx_text(), naq_text());
    write_big(dir, c);
    // The peak a fork of this test reports for the plain job, measured just
    // before: it counts what the fork shares with the test until the program
    // starts, so the two runs are compared, not their absolute figures. (A
    // plain build shows the program's own 3 MB; under the sanitizers the
    // test's larger share hides most of the program's.)
    // Wine keeps no memory figures of a program that has ended: there the
    // run is checked for its outcome only.
    const long base_kb = testing_support::kWindows ? 0 : run_program(plain.path(), named_answers()).max_rss_kb;
    if (!testing_support::kWindows) {
      ASSERT_GT(base_kb, 0);
    }
    const RunResult r = run_program(dir.path(), named_answers());
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    if (!testing_support::kWindows) {
      EXPECT_LT(r.max_rss_kb, base_kb + 16 * 1024) << "memory grows with the record; plain job: " << base_kb << " kB";
    }
    EXPECT_LT(r.err.size(), 1000u) << "the offending text is not cut";
    const Outputs got = read_outputs(dir);
    if (c.done) {
      EXPECT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(got.elm, complete.elm);
      EXPECT_EQ(got.ema, complete.ema);
      EXPECT_EQ(got.mae, complete.mae);
    } else if (c.role == 1 && r.status == 0) {
      // A long title is cut to its 50 characters.
      EXPECT_TRUE(contains(got.ema, "\r\n" + std::string(50, 'T') + "\r\n"));
    } else {
      expect_fatal(r, {"", kRoles[c.role], kNames[c.role], static_cast<long>(c.number), ""});
      if (c.role == 0) expect_whole_prefixes(got, complete);
    }
  }
}

// Headers whose workspace no machine holds, or only a large one: the job is
// refused at once, before anything is allocated, with its line; as it
// always was without --workspace, and for want of memory with --workspace
// auto. A limit of 1 GiB makes the outcome the same on every machine; MAXL
// 2^31 - 1 needs more than any machine has without one.
TEST(InputFaults, HostileHeaders) {
  struct Case {
    const char* what;
    const char* header;
    std::vector<std::string> args;
    std::string reason;  // in the refusal line
  };
  const std::vector<std::string> sized = {"--workspace", "auto", "--memory-limit", "1G"};
  const Case cases[] = {
      {"MAXL 2^31 - 1", "1 2147483647 1 1 1", {}, "workspace too small: DZ needs 2305843008139952129"},
      {"MAXL 2^31 - 1, sized", "1 2147483647 1 1 1", sized, "needs more than 8 EiB and the memory limit allows"},
      {"MAXL 2^31 - 1, sized, no limit set", "1 2147483647 1 1 1", {"--workspace", "auto"},
       "needs more than 8 EiB and the memory limit allows"},
      {"MAXG 2^31 - 1", "1 1 2147483647 1 1", {}, "workspace too small: AZ needs 2147483651"},
      {"MAXG 2^31 - 1, sized", "1 1 2147483647 1 1", sized, "needs 17179869256 bytes (16.0 GiB)"},
      // NTM 65536 x 65537 / 2 = 2147516416 leaves 32 bits.
      {"a triangle beyond 32 bits", "1 65536 1 1 1", {}, "workspace too small: DZ needs 2147516417"},
      {"a triangle beyond 32 bits, sized", "1 65536 1 1 1", sized, "needs 42952425508 bytes (40.0 GiB)"},
      // NTM 1073767311 fits 32 bits, MZ 3 NTM + 4 x 46341 + 1 = 3221487298 does not.
      {"MZ beyond 32 bits", "2 46341 3 1 2", {}, "MZ needs 3221487298"},
      {"MZ beyond 32 bits, sized", "2 46341 3 1 2", sized, "needs 21476829192 bytes (20.0 GiB)"},
  };
  TempDir plain;
  write_inputs(plain, prx_text(), naq_text());
  const long base_kb = testing_support::kWindows ? 0 : run_program(plain.path(), named_answers()).max_rss_kb;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    // The NAQ counts are the fault test job's: nothing past the header is read.
    write_inputs(dir, std::string(c.header) + "\n     W     C     C     N\n", naq_text());
    RunOptions options;
    options.args = c.args;
    options.timeout_ms = 20000;
    const auto start = std::chrono::steady_clock::now();
    const RunResult r = run_program(dir.path(), named_answers(), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_FALSE(r.timed_out);
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_LT(seconds, 10.0);
    EXPECT_EQ(r.err.rfind("proxscreen: " + std::string(kNames[0]) + ":1: job refused: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    if (!testing_support::kWindows) {
      EXPECT_LT(r.max_rss_kb, base_kb + 16 * 1024) << "plain job: " << base_kb << " kB";
    }
  }
}

// A device that never ends a record nor the file, named by mistake as an
// input, must not hold the run forever.
TEST(InputFaults, EndlessInputDevice) {
  if (testing_support::kWindows) GTEST_SKIP() << "Windows has no endless device like /dev/zero";
  for (std::size_t role : {std::size_t{0}, std::size_t{1}}) {
    SCOPED_TRACE(kRoles[role]);
    TempDir dir;
    write_inputs(dir, prx_text(), naq_text());
    auto names = kNames;
    names[role] = "/dev/zero";
    RunOptions s;
    s.timeout_ms = 10000;
    const RunResult r = run_program(dir.path(), named_answers(names), s);
    ASSERT_FALSE(r.timed_out) << "still reading after 10 s";
    expect_fatal(r, {"", kRoles[role], "/dev/zero", 1, ""});
  }
}


// Counts whose sums go beyond 32 bits: the example with its long location
// name shortened (so that it warns of nothing else) and EII(2,1) of 1994
// the largest 32-bit count (PRX record 11 "10 2147483647 5"). The listing
// keeps its 32-bit arithmetic; a warning names the first marginal with its
// true sum, and the locations table shows the true sums. After screening
// (Esperanc eliminated, Roseworthy without comparisons) Wagga's g_com is
// EII(2,1) + EII(3,1) + EII(4,1) = 2147483647 + 6 + 5 = 2147483658, and
// Narrabri's EII(2,1) + EII(3,2) + EII(4,2) = 2147483647 + 4 + 3 = 2147483654.
TEST(InputFaults, CountsSummingBeyond32Bits) {
  const auto example = [](std::string_view ext) {
    return testing_support::slurp(std::string(PROXSCREEN_SOURCE_DIR) + "/examples/trial." + std::string(ext));
  };
  std::string prx = example("PRX"), naq = example("NAQ");
  naq.replace(naq.find("Roseworthy"), 10, "Rosewort");
  std::size_t at = 0;
  for (int record = 1; record < 11; ++record) at = prx.find('\n', at) + 1;
  prx.replace(at, prx.find('\n', at) - at, "10 2147483647 5");
  TempDir dir;
  dir.write("trial.PRX", prx);
  dir.write("trial.NAQ", naq);
  RunOptions o;
  o.args = {"-q", "--strict", "--tables", "--report", "trial"};
  const RunResult r = testing_support::run_program(dir.path(), "", o);
  EXPECT_EQ(r.status, 4);
  // First; the tables then also say that block 2, whose EII(2,1) is the
  // file's own, is not cumulative on the one changed.
  EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
            "proxscreen: trial.PRX:3: warning: year 1 (1994): the marginal g_com of location 1 \"Wagga\" sums to "
            "2147483658, beyond the 32-bit counts: the ELM listing and the MAE file hold it wrapped around "
            // Wagga and Narrabri, in the sums the screening chose on and in
            // those after it.
            "(-2147483638), the tables and the report its true value; 3 more marginals do\n");
  const std::string locations = dir.read("trial.locations.csv");
  EXPECT_NE(locations.find("\n1994,1,1,1,Wagga,retained,NA,NA,NA,NA,NA,NA,2147483658,"), std::string::npos) << locations;
  EXPECT_NE(locations.find("\n1994,1,1,2,Narrabri,retained,NA,NA,NA,NA,NA,NA,2147483654,"), std::string::npos);
  EXPECT_EQ(locations.find(",-2147"), std::string::npos) << "a wrapped sum in the table";
  // The report's list of eliminated locations shows the counts that decided
  // Esperanc's elimination as unknown, as the table does, not wrapped.
  ASSERT_TRUE(dir.exists("trial.html"));
  const std::string page = dir.read("trial.html");
  const auto count = [&page](std::string_view text) {
    std::size_t n = 0;
    for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + 1)) ++n;
    return n;
  };
  // The warning's own words are the only place a wrapped sum shows.
  EXPECT_EQ(count("-2147"), count("wrapped around (-2147483638)")) << "a wrapped sum in the report";
  EXPECT_NE(page.find("<td>Esperanc</td><td class=\"n\">3</td><td class=\"n\">NA</td><td class=\"n\">NA</td>"
                      "<td class=\"n\">NA</td>"),
            std::string::npos);
}

}  // namespace
}  // namespace faults

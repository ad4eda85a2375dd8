// Free-form reads: numbers separated by blanks, tabs, commas or record ends,
// with repeat counts, null values and the slash.

#include <fcntl.h>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "record/in_stream.hpp"
#include "record/record_error.hpp"

namespace {

using record::Fault;
using record::InStream;
using record::RecordError;
using record::Role;

constexpr std::int32_t kUnset = -77;

struct Source {
  std::string text;
  InStream in;
  explicit Source(std::string t, std::size_t buffer = 1 << 12) : text(std::move(t)), in(Role::PRX, buffer) {
    in.attach_text(text, "job.prx");
  }
};

TEST(FreeForm, SeparatorsRepeatsNullsAndSlash) {
  struct Case {
    const char* text;
    std::array<std::int32_t, 5> expected;
  };
  const Case cases[] = {
      {"1 2 3 4 5\n", {1, 2, 3, 4, 5}},
      {"   1    2 3 4 5   \n", {1, 2, 3, 4, 5}},
      {"1\t2\t\t3 \t4\t5\n", {1, 2, 3, 4, 5}},
      {"1,2,3,4,5\n", {1, 2, 3, 4, 5}},
      {"1 , 2 ,3, 4 ,  5\n", {1, 2, 3, 4, 5}},
      {"1\t,\t2,3,4,5\n", {1, 2, 3, 4, 5}},
      // Values over several records; blank records in between are skipped.
      {"1\n2 3\n\n4\n   \n\t\n5\n", {1, 2, 3, 4, 5}},
      {"1,\n2,\n3\n,4\n5\n", {1, 2, 3, 4, 5}},
      {"\n\n1 2 3 4 5\n", {1, 2, 3, 4, 5}},
      {"1\r\n2 3\r\n\r\n4\r\n5\r\n", {1, 2, 3, 4, 5}},
      {"1 2 3 4 5", {1, 2, 3, 4, 5}},
      {"1 2 3 4\n5", {1, 2, 3, 4, 5}},
      // Signs.
      {"+1 -2 +0 -0 -2147483648\n", {1, -2, 0, 0, -2147483647 - 1}},
      {"007 -007 2147483647 +2147483647 0\n", {7, -7, 2147483647, 2147483647, 0}},
      // r*v and r* (r null values).
      {"3*7 8 9\n", {7, 7, 7, 8, 9}},
      {"5*-1\n", {-1, -1, -1, -1, -1}},
      {"9*4\n", {4, 4, 4, 4, 4}},
      {"1 2*7 2*\n", {1, 7, 7, kUnset, kUnset}},
      {"2*,3,4,5\n", {kUnset, kUnset, 3, 4, 5}},
      {"2* 3 4 5\n", {kUnset, kUnset, 3, 4, 5}},
      {"1*1 1*2 3*3\n", {1, 2, 3, 3, 3}},
      // Two commas leave a variable unchanged, a leading comma the first one.
      {"1,,3,4,5\n", {1, kUnset, 3, 4, 5}},
      {"1, ,3,4,5\n", {1, kUnset, 3, 4, 5}},
      {"1 , , 3 4 5\n", {1, kUnset, 3, 4, 5}},
      {",2,3,4,5\n", {kUnset, 2, 3, 4, 5}},
      {"1,,,,5\n", {1, kUnset, kUnset, kUnset, 5}},
      {"1,\n,3,4,5\n", {1, kUnset, 3, 4, 5}},
      {",,,,,\n", {kUnset, kUnset, kUnset, kUnset, kUnset}},
      // A slash ends the read; what it has not reached keeps its value.
      {"1 2/ 3 4 5\n", {1, 2, kUnset, kUnset, kUnset}},
      {"1 2 /3\n4 5\n", {1, 2, kUnset, kUnset, kUnset}},
      {"1\n2,/\n", {1, 2, kUnset, kUnset, kUnset}},
      {"/\n", {kUnset, kUnset, kUnset, kUnset, kUnset}},
      {"1,,/\n", {1, kUnset, kUnset, kUnset, kUnset}},
      // Values after the last one needed are never read, whatever they are.
      {"1 2 3 4 5 6 7\n", {1, 2, 3, 4, 5}},
      {"1 2 3 4 5 junk 1.5 99999999999\n", {1, 2, 3, 4, 5}},
      {"1 2 3 4 5,,,/\n", {1, 2, 3, 4, 5}},
      {"1 2 3 4 5/\n", {1, 2, 3, 4, 5}},
  };
  for (const Case& c : cases) {
    Source s(c.text);
    std::array<std::int32_t, 5> v;
    v.fill(kUnset);
    EXPECT_TRUE(s.in.read_free({std::span<std::int32_t>(v)})) << record::quote_text(c.text);
    EXPECT_EQ(v, c.expected) << record::quote_text(c.text);
  }
}

TEST(FreeForm, RealForms) {
  struct Case {
    std::string token;
    double expected;
  };
  const Case cases[] = {
      {"1", 1.0},
      {"-1", -1.0},
      {"+1", 1.0},
      {"1.", 1.0},
      {".5", 0.5},
      {"-.5", -0.5},
      {"+2.5", 2.5},
      {"0.1", 0.1},
      {"1e3", 1000.0},
      {"1E3", 1000.0},
      {"1d3", 1000.0},
      {"1D3", 1000.0},
      {"1.5E-2", 0.015},
      {"-1.5d+2", -150.0},
      {"2.5e+0", 2.5},
      {".5D1", 5.0},
      {"5.E-1", 0.5},
      {"0", 0.0},
      {"0.000", 0.0},
      {"0e999", 0.0},
      {"00012.50", 12.5},
      {"123456789012345678901234567890", 123456789012345678901234567890.0},
      {"0.30000000000000004", 0.30000000000000004},
      {"1.7976931348623157e308", 1.7976931348623157e308},
      {"4.9406564584124654e-324", 4.9406564584124654e-324},
      {"2.2250738585072014E-308", 2.2250738585072014e-308},
      // Too small for a 64-bit real: zero.
      {"1e-999", 0.0},
      {"-1e-999", -0.0},
      {"1d-400", 0.0},
      {"0.0000001e-320", 0.0},
      // A D exponent in tokens short and long: the long ones are converted
      // from a copy of their own, the digits all count.
      {"0.30000000000000004D0", 0.30000000000000004},
      {"-2.5d-1", -0.25},
      {"1.7976931348623157D308", 1.7976931348623157e308},
      {"4.9406564584124654D-324", 4.9406564584124654e-324},
      {"0." + std::string(70, '0') + "125D72", 12.5},
      {"-0." + std::string(70, '0') + "125d+72", -12.5},
      {"1." + std::string(59, '0') + "5D1", 10.0},
      {"1." + std::string(60, '0') + "5D1", 10.0},
      {std::string(61, '0') + "25D-2", 0.25},
      {"0.5" + std::string(40, '0') + "1" + "D0", 0.5},
      {"1" + std::string(80, '0') + "D-400", 1e-320},
  };
  for (const Case& c : cases) {
    Source s(c.token + "\n");
    double v = -1234.5;
    ASSERT_TRUE(s.in.read_free({v})) << c.token;
    EXPECT_EQ(v, c.expected) << c.token;
    EXPECT_EQ(std::signbit(v), std::signbit(c.expected)) << c.token;
  }
}

TEST(FreeForm, MixedTargets) {
  // An integer, a row of reals and a row of integers, as a year block reads them.
  Source s("3 1.5 2*2.5\n4*7,\n  -1e2 2*\n");
  std::int32_t year = kUnset;
  std::array<double, 3> p{};
  std::array<std::int32_t, 2> counts{kUnset, kUnset};
  std::array<double, 3> q{-1, -1, -1};
  std::int32_t last = kUnset;
  ASSERT_TRUE(s.in.read_free({year, std::span<double>(p)}));
  EXPECT_EQ(year, 3);
  EXPECT_EQ(p, (std::array<double, 3>{1.5, 2.5, 2.5}));
  // One repeat count spans targets of both kinds.
  ASSERT_TRUE(s.in.read_free({std::span<std::int32_t>(counts), std::span<double>(q.data(), 2)}));
  EXPECT_EQ(counts, (std::array<std::int32_t, 2>{7, 7}));
  EXPECT_EQ(q, (std::array<double, 3>{7.0, 7.0, -1}));
  // The read above ended with the record: the next begins on the record after.
  ASSERT_TRUE(s.in.read_free({q[2], last}));
  EXPECT_EQ(q[2], -100.0);
  EXPECT_EQ(last, kUnset);
}

TEST(FreeForm, EachReadStartsOnTheNextRecord) {
  Source s("1 2 3\n4 5\n\n6, 7 8\r\n9");
  std::int32_t a = kUnset, b = kUnset;
  ASSERT_TRUE(s.in.read_free({a, b}));
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_EQ(s.in.value_record(), 1);
  EXPECT_EQ(s.in.record(), 2);
  ASSERT_TRUE(s.in.read_free({a}));
  EXPECT_EQ(a, 4);
  EXPECT_EQ(s.in.record(), 3);
  ASSERT_TRUE(s.in.read_free({a}));  // the blank record is passed over
  EXPECT_EQ(a, 6);
  EXPECT_EQ(s.in.value_record(), 4);
  EXPECT_EQ(s.in.record(), 5);
  ASSERT_TRUE(s.in.read_free({a}));
  EXPECT_EQ(a, 9);
  EXPECT_EQ(s.in.value_record(), 5);
  // The last record has no LF and is a record all the same.
  EXPECT_EQ(s.in.record(), 6);
  try {
    s.in.read_free({a});
    ADD_FAILURE() << "read past the end";
  } catch (const RecordError& e) {
    EXPECT_EQ(e.fault(), Fault::EndOfFile);
    EXPECT_EQ(e.record(), 6);
  }
}

TEST(FreeForm, ValueRecordIsWhereTheReadEnded) {
  // A read that takes no value, only a null or a slash, still tells the
  // record it ended on, so that a message can point at it.
  struct Case {
    const char* text;  // the second read finds what follows "1\n"
    std::int64_t value_record;
    std::int32_t value;
  };
  const Case cases[] = {
      {"1\n7\n", 2, 7},
      {"1\n\n\n/\n", 4, kUnset},
      {"1\n  \n,\n", 3, kUnset},
      {"1\n\n1*\n", 3, kUnset},
      {"1\n/0.\n", 2, kUnset},
      {"1\r\n\r\n \t/ 5\r\n", 3, kUnset},
  };
  for (const Case& c : cases) {
    Source s(c.text);
    std::int32_t first = kUnset, v = kUnset;
    ASSERT_TRUE(s.in.read_free({first}, true));
    ASSERT_EQ(s.in.value_record(), 1);
    EXPECT_TRUE(s.in.read_free({v}, true)) << record::quote_text(c.text);
    EXPECT_EQ(v, c.value) << record::quote_text(c.text);
    EXPECT_EQ(s.in.value_record(), c.value_record) << record::quote_text(c.text);
  }
}

TEST(FreeForm, EndAwareReads) {
  struct Case {
    const char* text;
    bool found;
    std::int32_t value;
  };
  const Case cases[] = {
      {"", false, kUnset},
      {"\n", false, kUnset},
      {"\n  \n\t\n\r\n", false, kUnset},
      {"5", true, 5},
      {"\n\n5\n", true, 5},
      {"  1998  \r\n", true, 1998},
      // A null value takes the variable: the read did not meet the end.
      {",\n", true, kUnset},
      {"/\n", true, kUnset},
  };
  for (const Case& c : cases) {
    Source s(c.text);
    std::int32_t v = kUnset;
    EXPECT_EQ(s.in.read_free({v}, true), c.found) << record::quote_text(c.text);
    EXPECT_EQ(v, c.value) << record::quote_text(c.text);
  }

  // After the last year block, the next end-aware read reports the end.
  Source s("1998\n1 2\n");
  std::int32_t y = 0, a = 0, b = 0;
  EXPECT_TRUE(s.in.read_free({y}, true));
  EXPECT_TRUE(s.in.read_free({a, b}));
  EXPECT_FALSE(s.in.read_free({y}, true));
  EXPECT_FALSE(s.in.read_free({y}, true));
  EXPECT_EQ(y, 1998);
}

TEST(FreeForm, EndOfFileIsFatalOnceAValueWasTaken) {
  struct Case {
    const char* text;
    bool end_aware;
  };
  const Case cases[] = {
      {"", false},
      {"\n\n", false},
      {"7\n", true},
      {"7", true},
      {"7\n", false},
      {",\n", true},
      {"7 8\n\n\n", false},
  };
  for (const Case& c : cases) {
    Source s(c.text);
    std::int32_t a = kUnset, b = kUnset, d = kUnset;
    try {
      s.in.read_free({a, b, d}, c.end_aware);
      ADD_FAILURE() << "no end of file in \"" << record::quote_text(c.text) << "\"";
    } catch (const RecordError& e) {
      EXPECT_EQ(e.fault(), Fault::EndOfFile) << record::quote_text(c.text);
      EXPECT_EQ(e.role(), Role::PRX);
      const std::string what = e.what();
      EXPECT_NE(what.find("end of file"), std::string::npos) << what;
      EXPECT_NE(what.find("job.prx"), std::string::npos) << what;
    }
  }
}

TEST(FreeForm, TokensThatAreNotNumbers) {
  enum Kind { Int, Real };
  struct Case {
    const char* token;
    Kind kind;
    Fault fault;
    const char* shown = nullptr;  // the text the message quotes, when not the whole token
  };
  const Case cases[] = {
      {"abc", Int, Fault::Unreadable},
      {"1.5", Int, Fault::Unreadable},
      {"1.", Int, Fault::Unreadable},
      {"1e5", Int, Fault::Unreadable},
      {"+", Int, Fault::Unreadable},
      {"-", Int, Fault::Unreadable},
      {"+-5", Int, Fault::Unreadable},
      {"5-", Int, Fault::Unreadable},
      {"12a", Int, Fault::Unreadable},
      {"0x10", Int, Fault::Unreadable},
      {"1\r2", Int, Fault::Unreadable},
      {"2147483648", Int, Fault::OutOfRange},
      {"-2147483649", Int, Fault::OutOfRange},
      {"+4294967296", Int, Fault::OutOfRange},
      {"99999999999999999999999", Int, Fault::OutOfRange},
      {"abc", Real, Fault::Unreadable},
      {"inf", Real, Fault::Unreadable},
      {"-inf", Real, Fault::Unreadable},
      {"infinity", Real, Fault::Unreadable},
      {"nan", Real, Fault::Unreadable},
      {"NaN", Real, Fault::Unreadable},
      {"0x1p3", Real, Fault::Unreadable},
      {"0x10", Real, Fault::Unreadable},
      {"1e", Real, Fault::Unreadable},
      {"1e+", Real, Fault::Unreadable},
      {"1E-", Real, Fault::Unreadable},
      {"e5", Real, Fault::Unreadable},
      {".", Real, Fault::Unreadable},
      {"-", Real, Fault::Unreadable},
      {"-.e1", Real, Fault::Unreadable},
      {"1.5.5", Real, Fault::Unreadable},
      {"1e5.5", Real, Fault::Unreadable},
      {"1q5", Real, Fault::Unreadable},
      {"1x", Real, Fault::Unreadable},
      {"1e999", Real, Fault::OutOfRange},
      {"-1e999", Real, Fault::OutOfRange},
      {"1.8e308", Real, Fault::OutOfRange},
      {"0.001e312", Real, Fault::OutOfRange},
      {"1D99999999999999999999", Real, Fault::OutOfRange},
      {"1.7976931348623159D308", Real, Fault::OutOfRange},
      {"1D309", Real, Fault::OutOfRange},
      {"1D", Real, Fault::Unreadable},
      {"1D+", Real, Fault::Unreadable},
      {"1D5D5", Real, Fault::Unreadable},
      {"D5", Real, Fault::Unreadable},
      // Repeat counts.
      {"0*5", Int, Fault::Unreadable},
      {"-1*5", Int, Fault::Unreadable},
      {"+2*5", Int, Fault::Unreadable},
      {"*5", Int, Fault::Unreadable},
      {"a*5", Int, Fault::Unreadable},
      {"2*x", Int, Fault::Unreadable, "x"},
      {"2*1.5", Int, Fault::Unreadable, "1.5"},
      {"2*3*4", Int, Fault::Unreadable, "3*4"},
      {"99999999999*5", Int, Fault::OutOfRange},
      {"2147483648*5", Int, Fault::OutOfRange},
      {"0*5", Real, Fault::Unreadable},
      {"2*inf", Real, Fault::Unreadable, "inf"},
      {"2*1e999", Real, Fault::OutOfRange, "1e999"},
  };
  for (const Case& c : cases) {
    // The token stands on the third record, after values that were read.
    Source s(std::string("1 2\n3\n  ") + c.token + " 9\n");
    std::int32_t i[3] = {kUnset, kUnset, kUnset};
    std::int32_t iv = kUnset;
    double rv = -1;
    try {
      if (c.kind == Int) {
        s.in.read_free({i[0], i[1], i[2], iv});
      } else {
        s.in.read_free({i[0], i[1], i[2], rv});
      }
      ADD_FAILURE() << "\"" << record::quote_text(c.token) << "\" was read: " << iv << " " << rv;
    } catch (const RecordError& e) {
      EXPECT_EQ(e.fault(), c.fault) << record::quote_text(c.token);
      EXPECT_EQ(e.record(), 3) << record::quote_text(c.token);
      const std::string what = e.what();
      const std::string shown = record::quote_text(c.shown != nullptr ? c.shown : c.token);
      EXPECT_NE(what.find("\"" + shown + "\""), std::string::npos) << what;
    }
    EXPECT_EQ(i[2], 3);
  }
}

TEST(FreeForm, TheErrorMessageNamesKindRoleFileAndToken) {
  struct Case {
    const char* text;
    const char* kind;
    const char* token;
    std::int64_t record;
  };
  const Case cases[] = {
      {"1\n2\n\nx7 8\n", "unreadable value", "\"x7\"", 4},
      {"1\r\n2\r\n99999999999\r\n", "value out of range", "\"99999999999\"", 3},
      {"1 2 3 1.5\n", "unreadable value", "\"1.5\"", 1},
      {"1,\n, 3 ,4q\n", "unreadable value", "\"4q\"", 2},
  };
  for (const Case& c : cases) {
    Source s(c.text);
    std::int32_t v[4];
    try {
      s.in.read_free({std::span<std::int32_t>(v)});
      ADD_FAILURE() << "read \"" << record::quote_text(c.text) << "\"";
    } catch (const RecordError& e) {
      EXPECT_EQ(e.record(), c.record) << c.text;
      const std::string what = e.what();
      for (const std::string& part : {std::string(c.kind), std::string("PRX"), std::string("job.prx"),
                                     std::string(c.token), "job.prx:" + std::to_string(c.record) + ": "}) {
        EXPECT_NE(what.find(part), std::string::npos) << "\"" << part << "\" not in: " << what;
      }
    }
  }
}

TEST(FreeForm, ACarriageReturnNotBeforeALineFeedIsPartOfTheRecord) {
  struct Case {
    const char* text;
    const char* token;  // the token that cannot be read, as the message quotes it
  };
  const Case cases[] = {
      {"1\r2\n", "1\\x0D2"},
      {"1 \r 2\n", "\\x0D"},
      {"1\r", "1\\x0D"},
      {"1\n\r", "\\x0D"},
      {"1\r\r\n", "1\\x0D"},
  };
  for (const Case& c : cases) {
    Source s(c.text);
    std::int32_t a = kUnset, b = kUnset;
    try {
      s.in.read_free({a, b});
      ADD_FAILURE() << "read \"" << record::quote_text(c.text) << "\" as " << a << ", " << b;
    } catch (const RecordError& e) {
      EXPECT_EQ(e.fault(), Fault::Unreadable) << record::quote_text(c.text);
      const std::string what = e.what();
      EXPECT_NE(what.find(std::string("\"") + c.token + "\""), std::string::npos) << what;
    }
  }
  // A CR LF, also split across refills of a tiny buffer, is a record end.
  for (const std::size_t buffer : {std::size_t{3}, std::size_t{4}, std::size_t{5}, std::size_t{4096}}) {
    Source s("12\r\n34\r\n", buffer);
    std::int32_t a = kUnset, b = kUnset;
    ASSERT_TRUE(s.in.read_free({a, b})) << buffer;
    EXPECT_EQ(a, 12);
    EXPECT_EQ(b, 34);
    EXPECT_EQ(s.in.record(), 3);
  }
}

TEST(FreeForm, ATokenLongerThanTheBufferIsUnreadable) {
  struct Case {
    std::size_t buffer;
    std::string text;
  };
  const std::string digits40(40, '7');
  const Case cases[] = {
      {16, "1 " + digits40 + " 2\n"},
      {16, digits40},
      {16, "1\n2\n" + digits40 + "\r\n"},
      {8, "123456789"},
      {64, "1 " + std::string(100, '1') + "\n"},
      {64, "1 2 " + std::string(100, '-') + "\n"},
  };
  for (const Case& c : cases) {
    Source s(c.text, c.buffer);
    std::int32_t a = kUnset, b = kUnset, d = kUnset;
    try {
      s.in.read_free({a, b, d});
      ADD_FAILURE() << "read a token of more than " << c.buffer << " bytes";
    } catch (const RecordError& e) {
      EXPECT_EQ(e.fault(), Fault::Unreadable);
      const std::string what = e.what();
      EXPECT_NE(what.find("value too long"), std::string::npos) << what;
    }
  }
  // A token one byte shorter than the buffer still fits, wherever it starts.
  for (const std::size_t lead : {0, 1, 5, 14, 15, 16, 17}) {
    Source s(std::string(lead, ' ') + "1.2345678901234 -123456789\n", 16);
    double a = 0;
    std::int32_t b = 0;
    ASSERT_TRUE(s.in.read_free({a, b})) << lead;
    EXPECT_EQ(a, 1.2345678901234);
    EXPECT_EQ(b, -123456789);
  }
}

// What a read leaves on the record of its last value: values beyond its
// variables, but not blanks, commas, a line end or what follows a slash.
TEST(FreeForm, ValuesLeftOverOnTheRecordOfTheLastValue) {
  struct Case {
    std::string text;
    std::string left;  // the left-over text; empty for none
  };
  const std::string long_rest = "9 " + std::string(80, '8');
  const Case cases[] = {
      {"1 2 3\n4\n", ""},
      {"1 2 3\r\n4\n", ""},
      {"1 2 3    \t \n4\n", ""},
      {"1 2 3,\n4\n", ""},
      {"1 2 3 , ,\n4\n", ""},
      {"1 2 3 / 9 9\n4\n", ""},
      {"1 2 3/\n4\n", ""},
      {"1 2 3", ""},
      {"1 2 3  \r\n", ""},
      {"1 2 3 4 5\n6\n", "4 5"},
      {"1 2 3 4\r\n5\n", "4"},
      {"1 2 3, 4  \n5\n", "4"},
      {"1 2 3 x", "x"},
      {"1 2 3 4 / 5\n6\n", "4 / 5"},
      {"1 2 3\t9\n", "9"},
      {"1 2 3 2*4\n5\n", "2*4"},
      // The last variable filled by a null value: what follows it is left.
      {"1,2,,9\n4\n", "9"},
      {"1,2,,\n4\n", ""},
      // The last value on a later record: that record counts, not the first.
      {"1 2\n3 4\n5\n", "4"},
      {"1 2 7\n3\n5\n", ""},
      // A long rest: its first 60 characters.
      {"1 2 3 " + long_rest + "\n4\n", "9 " + std::string(58, '8')},
  };
  for (const std::size_t buffer : {std::size_t{4096}, std::size_t{8}}) {
    for (const Case& c : cases) {
      Source s(c.text, buffer);
      std::array<std::int32_t, 3> v{kUnset, kUnset, kUnset};
      ASSERT_TRUE(s.in.read_free({std::span<std::int32_t>(v)})) << record::quote_text(c.text);
      EXPECT_EQ(s.in.left_over(), !c.left.empty()) << record::quote_text(c.text) << " buffer " << buffer;
      EXPECT_EQ(s.in.left_over_text(), c.left) << record::quote_text(c.text) << " buffer " << buffer;
    }
  }
  // The next read starts on the next record all the same, and forgets what
  // the one before it left.
  Source s("1 2 3 4\n5 6 7\n");
  std::array<std::int32_t, 3> v{};
  ASSERT_TRUE(s.in.read_free({std::span<std::int32_t>(v)}));
  EXPECT_TRUE(s.in.left_over());
  ASSERT_TRUE(s.in.read_free({std::span<std::int32_t>(v)}));
  EXPECT_EQ(v, (std::array<std::int32_t, 3>{5, 6, 7}));
  EXPECT_FALSE(s.in.left_over());
  EXPECT_EQ(s.in.left_over_text(), "");
  // A read that ends on a slash leaves nothing over.
  Source slash("1 / 2 3\n");
  ASSERT_TRUE(slash.in.read_free({std::span<std::int32_t>(v)}));
  EXPECT_FALSE(slash.in.left_over());
}

// A value written with a decimal comma reads as two; the read notes it
// with what was written and whether the digits after the comma were read
// as the next value or left over. Only a value read into a real, written
// as digits alone, followed by a comma and digits (with an exponent, if any).
TEST(FreeForm, DecimalCommaIsNoted) {
  struct Case {
    std::string text;
    std::size_t reals;       // variables of the read
    std::string noted;       // empty: nothing noted
    std::size_t comma = 0;   // where the comma stands in it
    std::int64_t record = 0;
    bool second_read = false;
  };
  const Case cases[] = {
      {"5,419161 2.303444 30.401609\n", 3, "5,419161", 1, 1, true},
      {"34,201811\n", 1, "34,201811", 2, 1, false},
      {"\n\n2.370357 19,001006\n", 2, "19,001006", 2, 3, false},
      {"-0,72 1\n", 2, "-0,72", 2, 1, true},
      {"+1,5E-01 7\n", 2, "+1,5E-01", 2, 1, true},
      {"1,5d3 7\n", 2, "1,5d3", 1, 1, true},
      // The first of several: the rest of the record tells nothing more.
      {"1,5 2,5 3,5\n", 3, "1,5", 1, 1, true},
      // Not the form of a decimal comma.
      {"1.5,2.5\n", 2, ""},     // a point before the comma: CSV
      {"1,2.5\n", 2, ""},       // a point after it
      {"1, 2\n", 2, ""},        // a blank after the comma
      {"1 ,2\n", 2, ""},        // a blank before it
      {"1,,2 3\n", 3, ""},      // a null value
      {"1,x\n", 1, ""},         // letters after it: left over, no number
      {"1,5E\n", 1, ""},        // an exponent without digits
      {"1E2,5 7\n", 2, ""},     // an exponent before the comma
      // A repeated value: the value as written, after its repeat count.
      {"2*1,5 7\n", 3, "1,5", 1, 1, true},
      {"1.0\n2,5", 2, "2,5", 1, 2, false},
  };
  // A buffer of 12 bytes refills between the comma and the digits after it.
  for (const std::size_t buffer : {std::size_t{4096}, std::size_t{12}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(record::quote_text(c.text) + " buffer " + std::to_string(buffer));
      Source s(c.text, buffer);
      std::vector<double> v(c.reals, -1.0);
      ASSERT_TRUE(s.in.read_free({std::span<double>(v)}));
      const record::SplitValue got = s.in.decimal_comma();
      EXPECT_EQ(got.text, c.noted);
      if (c.noted.empty()) continue;
      EXPECT_EQ(got.comma, c.comma);
      EXPECT_EQ(got.record, c.record);
      EXPECT_EQ(got.second_read, c.second_read);
    }
  }
  // Integers are counts: a comma between them separates.
  Source counts("16,9 3\n");
  std::array<std::int32_t, 3> n{};
  ASSERT_TRUE(counts.in.read_free({std::span<std::int32_t>(n)}));
  EXPECT_EQ(n, (std::array<std::int32_t, 3>{16, 9, 3}));
  EXPECT_EQ(counts.in.decimal_comma().text, "");
  // The values are what the comma made of them, and the next read forgets.
  Source two("5,419161 2.5\n1 2\n");
  std::array<double, 3> v{};
  ASSERT_TRUE(two.in.read_free({std::span<double>(v)}));
  EXPECT_EQ(v, (std::array<double, 3>{5.0, 419161.0, 2.5}));
  ASSERT_TRUE(two.in.read_free({std::span<double>(v).first(2)}));
  EXPECT_EQ(two.in.decimal_comma().text, "");
  // The look past the comma may reach the end of the file while the rest
  // still waits in the buffer: later reads find their values and show their
  // offending text where it stands (a finding of the free-form fuzz target).
  for (const std::size_t buffer : {std::size_t{1} << 16, std::size_t{12}}) {
    SCOPED_TRACE(buffer);
    Source end("30,401609\n12.303444 30,401609\n1<5E-", buffer);
    ASSERT_TRUE(end.in.read_free({std::span<double>(v)}));
    EXPECT_EQ(v, (std::array<double, 3>{30.0, 401609.0, 12.303444}));
    double r = 0;
    try {
      end.in.read_free({r});
      ADD_FAILURE() << "read 1<5E-";
    } catch (const RecordError& e) {
      EXPECT_EQ(std::string(e.what()), "proxscreen: job.prx:3: unreadable value: PRX file: \"1<5E-\" (real expected)");
    }
  }
}

// How far a read had come when the file ended: the variables that a value
// or a null value reached.
TEST(FreeForm, VariablesReachedWhenTheFileEnds) {
  struct Case {
    std::string text;
    std::size_t reached;
  };
  const Case cases[] = {{"", 0}, {"\n\n", 0}, {"7", 1}, {"7 8\n", 2}, {"7,,", 2}, {"2*7 1*\n", 3}, {"7\n8\n\n9", 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(record::quote_text(c.text));
    Source s(c.text);
    std::int32_t marginal = 0;
    std::array<std::int32_t, 4> cells{};
    try {
      s.in.read_free({marginal, std::span<std::int32_t>(cells)});
      ADD_FAILURE() << "no end of file";
    } catch (const RecordError& e) {
      EXPECT_EQ(e.fault(), Fault::EndOfFile);
      EXPECT_EQ(s.in.reached_at_end(), c.reached);
    }
  }
}

// A file that begins with a UTF-8 byte-order mark is read from after it, in
// records and columns as without it; a mark anywhere else is a byte like
// any other, and the console takes what is typed as it is.
TEST(FreeForm, AByteOrderMarkAtTheStartIsSkipped) {
  const std::string mark = "\xEF\xBB\xBF";
  for (const std::size_t buffer : {std::size_t{4096}, std::size_t{8}}) {
    SCOPED_TRACE(buffer);
    Source s(mark + "3 6\n7\n", buffer);
    std::int32_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(s.in.read_free({a, b}));
    EXPECT_TRUE(s.in.byte_order_mark());
    EXPECT_EQ(a, 3);
    EXPECT_EQ(b, 6);
    EXPECT_EQ(s.in.value_record(), 1);
    ASSERT_TRUE(s.in.read_free({c}));
    EXPECT_EQ(c, 7);
    EXPECT_EQ(s.in.value_record(), 2);
  }
  // A text read takes its columns after the mark.
  Source title(mark + "Wheat trials\n");
  char t[5];
  title.in.read(record::Layout("A5"), {std::span<char>(t)});
  EXPECT_EQ(std::string(t, 5), "Wheat");
  EXPECT_TRUE(title.in.byte_order_mark());
  // Only the whole mark, only at the start.
  const std::string not_marks[] = {"\xEF\xBB" "3\n", "3\n" + mark + "4\n", "\xEF\xBB"};
  for (const std::string& text : not_marks) {
    Source s(text);
    std::int32_t v = 0;
    try {
      s.in.read_free({v});
      s.in.read_free({v});
    } catch (const RecordError& e) {
      EXPECT_TRUE(e.fault() == Fault::Unreadable || e.fault() == Fault::EndOfFile) << e.what();
    }
    EXPECT_FALSE(s.in.byte_order_mark()) << record::quote_text(text);
  }
  // A file that is the mark alone ends before any value.
  Source empty(mark);
  std::int32_t v = 0;
  EXPECT_FALSE(empty.in.read_free({v}, true));
  EXPECT_TRUE(empty.in.byte_order_mark());
  // The console: typed as it is.
  const std::string typed = mark + "Y\n";
  InStream console(Role::Console);
  console.attach_text(typed, "standard input");
  char answer[1];
  console.read(record::Layout("A1"), {std::span<char>(answer)});
  EXPECT_EQ(answer[0], '\xEF');
  EXPECT_FALSE(console.byte_order_mark());
}

TEST(FreeForm, AFailedReadIsReadFailed) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows opens no directory for reading; a read of one cannot be tried";
#else
  // A directory opens for reading, but reading it fails.
  const int fd = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  InStream in(Role::NAQ);
  in.attach(fd, "job.naq", true);
  std::int32_t v = kUnset;
  try {
    in.read_free({v});
    ADD_FAILURE() << "read a directory";
  } catch (const RecordError& e) {
    EXPECT_EQ(e.fault(), Fault::ReadFailed);
    EXPECT_EQ(std::string(e.what()), "proxscreen: job.naq:1: read failed: NAQ file (Is a directory)");
  }
#endif
}

}  // namespace

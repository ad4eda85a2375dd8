// The text of a prepared PRX file, worked out by hand: the header and the
// option record, a year block with its marginals, rows that go on over a
// second record after ten values, and the same text on any number of
// threads.

#include "prepare/prx_file.hpp"

#include <gtest/gtest.h>

#include <string>

#include "record/out_stream.hpp"

namespace {

using prepare::ProximitySums;

std::string text_of(const ProximitySums& sums, unsigned threads, std::int64_t year = 1) {
  std::string text;
  record::OutStream out(record::Role::PRX, record::kFirstBuffer);
  out.capture(&text);
  prepare::write_prx_block(out, year, sums, threads);
  out.flush();
  return text;
}

TEST(PreparePrxFile, HeadAndOptionRecord) {
  struct Case {
    prepare::PrxHead head;
    std::string text;
  };
  const Case cases[] = {
      {{14, 9, 211, true, false}, "14 9 211 1 14\n     W     R     C     Z\n"},
      {{2, 3, 7, false, false}, "2 3 7 1 2\n     U     R     C     Z\n"},
      {{1, 1, 5, true, true}, "1 1 5 1 1\n     W     C     C     Z\n"},
  };
  for (const Case& c : cases) {
    std::string text;
    record::OutStream out(record::Role::PRX, record::kFirstBuffer);
    out.capture(&text);
    prepare::write_prx_head(out, c.head);
    out.flush();
    EXPECT_EQ(text, c.text);
  }
}

TEST(PreparePrxFile, YearBlock) {
  ProximitySums sums(3, prepare::SumsRule{true, 0.5});
  prepare::SumsRows rows = sums.rows(1, 3);
  rows.add_comparison(1, 0, 5, 0.25);
  rows.add_comparison(2, 0, 4, -0.5);
  sums.add_own(0, 6);
  sums.add_own(2, 10);
  sums.end_year();
  // PII: (2,1) 5 x 0.25, (3,1) 4 x -0.5, own 6 x 0.5 and 10 x 0.5. EII
  // marginals 5 + 4, 5, 4; ZII and KII 1 + 1, 1, 1.
  const std::string want =
      "2\n"
      "3\n"
      "1.25 0\n"
      "-2 0 5\n"
      "9 6\n"
      "5 5 0\n"
      "4 4 0 10\n"
      "2 1\n"
      "1 1 0\n"
      "1 1 0 1\n"
      "2 1\n"
      "1 1 0\n"
      "1 1 0 1\n";
  EXPECT_EQ(text_of(sums, 1, 2), want);
  EXPECT_EQ(text_of(sums, 4, 2), want);
}

// Row 11 of the proximities holds 11 values: ten on its first record, one
// on the second; its count rows hold 12, ten and two.
TEST(PreparePrxFile, RowsGoOnAfterTenValues) {
  ProximitySums sums(11, prepare::SumsRule{false, 0.75});
  sums.rows(10, 11).add_comparison(10, 9, 7, 1e-05);
  sums.add_own(10, 7);
  sums.end_year();
  const std::string text = text_of(sums, 1);
  const std::string pii_row_11 = "0 0 0 0 0 0 0 0 0 1e-05\n0.75\n";
  const std::string eii_row_11 = "7 0 0 0 0 0 0 0 0 0\n7 7\n";
  const std::string eii_row_10 = "7 0 0 0 0 0 0 0 0 0\n0\n";
  EXPECT_NE(text.find("0 0 0 0 0 0 0 0 0 0\n" + pii_row_11 + "0 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find(eii_row_10 + eii_row_11), std::string::npos) << text;
  // 1 year record, 11 proximity rows of which the last takes two records,
  // and three count matrices whose rows 10 and 11 take two each.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 12 + 3 * 13);
  // Many locations, many pieces: the same text on one thread or several.
  ProximitySums wide(1500, prepare::SumsRule{true, 0.5});
  prepare::SumsRows all = wide.rows(1, 1500);
  for (std::uint32_t i = 1; i < 1500; ++i) all.add_comparison(i, i / 2, i % 17 + 5, 1.0 / i);
  wide.end_year();
  EXPECT_EQ(text_of(wide, 1), text_of(wide, 7));
}

}  // namespace

#pragma once
// A synthetic multi-year trial, condensed the way a PRX file condenses it:
// cumulative proximity sums and comparison counts between locations, year by
// year. Shared by the job generator and the micro-benchmarks, so that both
// work on the same kind of data.
//
// The trial has three kinds of location:
//  - core locations, trialled every year from the first, comparing with every
//    other location trialled in the same year (they share check varieties);
//  - newcomers (mode "few"): a few join each year; in their first year they
//    share genotypes with only a random part of the other locations, so their
//    year-comparison marginal y_com falls below NLC - 1 and the screening
//    eliminates them in that year; from their second year on they compare
//    with everyone and stay;
//  - satellites (mode "half"): about half of the locations, each trialled in
//    the first year only and compared with a random part of the core
//    locations and with no other satellite. Their cumulative counts never
//    grow, so every year block holds them with y_com below NLC - 1 and the
//    screening eliminates all of them one by one, every year.
// Mode "none" has core locations only: every off-diagonal KII cell of year
// block t is t, every y_com is at least MAXL - 1, nothing is eliminated.
//
// Why the screening takes exactly the intended locations: the elimination
// pass holds a location when its y_com and g_com are both no larger than
// those of the location held before. Newcomers and satellites have smaller
// y_com than any core location (fewer partners) and far smaller g_com (their
// genotype-comparison cells are 2 to 12, those between established locations
// 15 to 60), so a pass always holds one of them while any is left, and once
// they are gone every remaining location has y_com >= NLC - 1 (year 1) or
// y_com > MAXL + 1 (later years, never a candidate). Every newcomer and
// satellite compares with the first core location (so it is never without
// comparisons) and never with the last (so its y_com stays below NLC - 1 and
// below the number of core locations, whatever the random draw).

#include <cstdint>
#include <string>
#include <vector>

#include "record/values.hpp"

namespace bench {

enum class Elimination { None, Few, Half };

bool parse_elimination(const std::string& text, Elimination& out);
const char* elimination_name(Elimination e);

struct JobShape {
  std::int32_t maxl = 681;
  std::int32_t years = 10;
  std::int32_t genotypes = 100;
  std::uint64_t seed = 1;
  Elimination mode = Elimination::Few;
};

// The largest MAXG the present name workspace holds next to the year and
// location names (negative when not even the locations fit).
std::int32_t max_genotypes(std::int32_t maxl, std::int32_t years);

// Whether the present workspace holds a job of this shape; a larger one runs
// with --workspace auto.
bool fits_present_workspace(const JobShape& shape);

class JobModel {
 public:
  explicit JobModel(const JobShape& shape);

  const JobShape& shape() const { return shape_; }
  std::int32_t ntm() const { return ntm_; }
  int year() const { return year_; }

  // Adds the comparisons of the next year of the trial to the cumulative
  // matrices (the first call gives year block 1).
  void next_year();

  // The text of the PRX header and option record, of the current year block
  // (year record, PII rows, then EII, ZII, KII rows each led by its marginal)
  // and of the NAQ file.
  std::string prx_head() const;
  void append_block(std::string& out) const;
  void append_pii_rows(std::string& out) const;
  void append_count_rows(std::string& out, const std::vector<std::int32_t>& T) const;
  std::string naq_text() const;

  // Cumulative matrices of the current year block, as the PRX file holds them.
  const std::vector<double>& PII() const { return PII_; }
  const std::vector<std::int32_t>& EII() const { return EII_; }
  const std::vector<std::int32_t>& ZII() const { return ZII_; }
  const std::vector<std::int32_t>& KII() const { return KII_; }
  std::vector<std::int32_t> marginal(const std::vector<std::int32_t>& T) const;
  const std::vector<record::Name>& location_names() const { return loc_names_; }
  const std::vector<record::Name>& year_names() const { return year_names_; }

  // What the screening of the current year block should find: locations with
  // comparisons (NLC before elimination) and locations to be eliminated.
  std::int32_t expected_with_comparisons() const;
  std::int32_t expected_eliminated() const;

 private:
  enum class Kind : std::uint8_t { Core, Newcomer, Satellite };
  bool takes_part(std::size_t i, int t) const;
  bool compares(std::size_t i, std::size_t j, int t) const;
  std::uint64_t hash(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t d) const;
  double unit(std::uint64_t h) const { return static_cast<double>(h >> 11) * 0x1.0p-53; }

  JobShape shape_;
  std::int32_t ntm_;
  int year_ = 0;
  std::vector<Kind> kind_;
  std::vector<int> start_;         // first year a location is trialled
  std::size_t anchor_ = 0;         // the first core location
  std::size_t far_ = 0;            // the last core location
  std::vector<double> partial_;    // newcomers, satellites: chance of a comparison
  std::vector<double> x_, y_;      // position of a location: near ones correlate
  std::vector<double> PII_;
  std::vector<std::int32_t> EII_, ZII_, KII_;
  std::vector<record::Name> loc_names_, year_names_;
};

}  // namespace bench

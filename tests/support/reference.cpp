/*
 * Turns the two input texts of a job into its three output texts, elm, ema and mae, built as lists
 * of fixed-width records and joined at the end. run_job reads the header, checks sizes and counts,
 * then takes each year along one path: averages, optional transforms, flags, elimination,
 * marginals, full-size and reduced matrices. A single Year carries the state and most steps change
 * it in place, so their order matters. From no_comparisons on, NLC equals the number of locations
 * with a positive flag. Malformed input throws, whereas refused sizes or mismatched counts end the
 * job with the records written so far.
 */
#include "support/reference.hpp"

#include "support/support.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace reference {

// Right-aligned in exactly width columns. A number that does not fit, its minus sign counted,
// becomes all stars: -12345 in width 5 gives "*****", while 70 in width 6 gets four leading
// blanks.
std::string int_field(std::int64_t value, int width) {
  const std::string digits = std::to_string(value);
  if (static_cast<int>(digits.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - digits.size(), ' ') + digits;
}

// The decimal digits of |v| as d.ddd x 10^exp10, the point removed. No double needs more than 767
// significant digits, so the 801 printed here are exact and later rounding never starts from an
// already rounded text. The value must be finite, because the text of an infinity or NaN has no
// exponent to find.
Expansion expand(double v) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%.800e", std::fabs(v));
  const char* const e = std::strchr(buf, 'e');
  Expansion x;
  x.digits.assign(1, buf[0]);
  x.digits.append(static_cast<const char*>(buf) + 2, e);  // skip the point
  x.exp10 = std::atoi(e + 1);
  return x;
}

// Writes v in the form 0.ddd with an exponent, right-aligned. The expansion x is read only for
// finite nonzero values, so an empty one will do for the others. Infinities and NaN give stars,
// and a negative zero loses its sign.
std::string exp_field(int width, int digits, double v, const Expansion& x) {
  if (!std::isfinite(v)) return std::string(static_cast<std::size_t>(width), '*');
  const bool neg = std::signbit(v) && v != 0.0;
  std::string d;
  int exp10 = 0;  // value = 0.d1d2... x 10^exp10
  if (v == 0.0) {
    d.assign(static_cast<std::size_t>(digits), '0');
  } else {
    // The expansion has one digit before the point and the field has none, so the exponent rises
    // by one: 9.996 is 9996 with exponent 0, and becomes 0.9996 with exponent 1.
    exp10 = x.exp10 + 1;
    d = x.digits.substr(0, static_cast<std::size_t>(digits));
    // Half away from zero: the digits after the kept ones are exact, so a
    // 5 or more in the next place means at or past the half-way point.
    if (x.digits[static_cast<std::size_t>(digits)] >= '5') {
      // The carry runs left through the nines, turning them to zeros, and adds one to the first
      // digit that is not a nine. With 3 digits, 1.996 keeps 199, the next digit is 6, and the
      // result is 200.
      int k = digits - 1;
      while (k >= 0 && d[static_cast<std::size_t>(k)] == '9') d[static_cast<std::size_t>(k--)] = '0';
      if (k >= 0) {
        ++d[static_cast<std::size_t>(k)];
      } else {
        // All kept digits were nines, so the carry leaves the front: 9.996 to 3 digits goes from
        // 999 to 000, then to 100 with the exponent raised from 1 to 2, written 0.100E+02.
        d[0] = '1';
        ++exp10;
      }
    }
  }
  std::string body = neg ? "-0." : "0.";
  body += d;
  // A three-digit exponent takes the place of the E.
  const int ea = std::abs(exp10);
  char ex[16];
  if (ea <= 99) {
    // Both forms take four characters, E+02 or +100, so the length of the field does not depend on
    // the exponent.
    std::snprintf(ex, sizeof ex, "E%c%02d", exp10 < 0 ? '-' : '+', ea);
  } else {
    std::snprintf(ex, sizeof ex, "%c%03d", exp10 < 0 ? '-' : '+', ea);
  }
  body += ex;
  if (static_cast<int>(body.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
  return std::string(static_cast<std::size_t>(width) - body.size(), ' ') + body;
}

// Expands only where there are digits to expand; expand would fail on a non-finite value.
std::string exp_field(int width, int digits, double v) {
  return exp_field(width, digits, v, std::isfinite(v) && v != 0.0 ? expand(v) : Expansion{});
}

// A text as long as the field or longer keeps its leftmost characters; a shorter one is moved to
// the right with blanks in front. Unlike the number fields it never turns into stars.
std::string text_field(std::string_view text, int width) {
  const std::size_t w = static_cast<std::size_t>(width);
  if (text.size() >= w) return std::string(text.substr(0, w));
  return std::string(w - text.size(), ' ') + std::string(text);
}

// Every matrix is a lower triangle with its diagonal, L(L + 1)/2 cells, so 4 locations need 10.
// The marginals, flags and names have one entry for each location, and everything starts at zero
// or blank.
Year::Year(int locations) : L(locations) {
  const std::size_t ntm = static_cast<std::size_t>(L) * static_cast<std::size_t>(L + 1) / 2;
  const std::size_t n = static_cast<std::size_t>(L);
  P.assign(ntm, 0.0);
  E.assign(ntm, 0);
  Z.assign(ntm, 0);
  K.assign(ntm, 0);
  g.assign(n, 0);
  l.assign(n, 0);
  y.assign(n, 0);
  flag.assign(n, 0);
  names.assign(n, std::string(8, ' '));
}

namespace {

// Location numbers run from 1 and vectors from 0. ix(L + 1) is therefore L, which is how the work
// vectors below get their length.
std::size_t ix(int i) { return static_cast<std::size_t>(i - 1); }

// A value list written through a layout whose last group takes `per`
// fields: the lead fields and the first group on the first record, every
// further group on a record that begins with `pad`.
void row_records(Records& out, const std::string& lead, const std::string& pad,
                 const std::vector<std::string>& fields, std::size_t per) {
  std::string rec = lead;
  for (std::size_t k = 0; k < fields.size(); ++k) {
    // The break comes before a field and not after one, so an exact multiple of per leaves no
    // empty record behind: 28 fields at 28 a record give one record, 29 give two. An empty list
    // still writes the lead.
    if (k > 0 && k % per == 0) {
      out.push_back(rec);
      rec = pad;
    }
    rec += fields[k];
  }
  out.push_back(rec);
}

// Row i of the triangle, diagonal included, so the number of fields grows with i.
std::vector<std::string> real_fields(const std::vector<double>& T, int i) {
  std::vector<std::string> f;
  for (int j = 1; j <= i; ++j) f.push_back(e16_8(T[Year::at(i, j)]));
  return f;
}

std::vector<std::string> int_fields(const std::vector<std::int32_t>& T, int i) {
  std::vector<std::string> f;
  for (int j = 1; j <= i; ++j) f.push_back(int_field(T[Year::at(i, j)], 6));
  return f;
}

// The record " I6, 5X, A8, 1X, 3(I6, 4X)" with the values it has; the
// trailing 4X writes nothing.
std::string location_record(int loc, const std::string& name, const std::vector<std::int32_t>& marginals) {
  std::string r = int_field(loc, 6) + "     " + name + " ";
  for (std::size_t k = 0; k < marginals.size(); ++k) {
    if (k > 0) r += "    ";
    r += int_field(marginals[k], 6);
  }
  return r;
}

// The marginals are summed unsigned, where overflow is defined to wrap, and brought back to 32-bit
// signed here. Summing them signed would be undefined on overflow.
std::int32_t wrapped(std::uint32_t v) { return static_cast<std::int32_t>(v); }

}  // namespace

// Divides each accumulated value by its genotype comparisons E when weighted, or by its location
// comparisons Z when not. A cell whose divisor is zero keeps its value, which avoids a division by
// zero.
void average(Year& yr, bool weighted) {
  const std::vector<std::int32_t>& d = weighted ? yr.E : yr.Z;
  for (std::size_t k = 0; k < yr.P.size(); ++k)
    if (d[k] != 0) yr.P[k] = yr.P[k] / static_cast<double>(d[k]);
}

// Takes averaged z values back to correlations. It must run after average, since the transform is
// not linear: the transform of a mean differs from the mean of the transforms.
void back_transform(Year& yr) {
  for (int i = 1; i <= yr.L; ++i) {
    for (int j = 1; j <= i; ++j) {
      const std::size_t p = Year::at(i, j);
      if (yr.Z[p] == 0) continue;
      // This is tanh(z) written with exp(2z): z = 0.5 gives (2.71828 - 1)/(2.71828 + 1), about
      // 0.4621. When exp overflows, the quotient would be infinity over infinity, a NaN, so the
      // limit 1 is stored instead. A large negative z needs no such case, as exp goes to 0 and the
      // result to -1.
      const double e2z = std::exp(2.0 * yr.P[p]);
      if (e2z == HUGE_VAL)
        yr.P[p] = 1.0;
      else
        yr.P[p] = (e2z - 1.0) / (e2z + 1.0);
    }
  }
}

// Only cells below the diagonal are rewritten, and the diagonal values they need stay as they
// were, so the order of the cells does not matter.
void to_sed(Year& yr) {
  for (int i = 2; i <= yr.L; ++i)
    for (int j = 1; j <= i - 1; ++j) {
      // With both diagonals at 1 and a correlation of 0.95 the result is 1 + 1 - 1.9 = 0.1. Cells
      // without comparisons are left alone.
      const std::size_t p = Year::at(i, j);
      if (yr.Z[p] != 0) yr.P[p] = yr.P[Year::at(i, i)] + yr.P[Year::at(j, j)] - 2.0 * yr.P[p];
    }
}

// Sets the flags and NLC that all later steps depend on, from the year marginals as read from the
// input. A flag of -1 marks a location without comparisons, and 1 a retained one; eliminate later
// uses 0 for those it takes out.
Records no_comparisons(Year& yr) {
  yr.NLC = 0;
  for (int I = 1; I <= yr.L; ++I) {
    if (yr.y[ix(I)] == 0) {
      yr.flag[ix(I)] = -1;
    } else {
      yr.flag[ix(I)] = 1;
      ++yr.NLC;
    }
  }
  Records r{" Locations eliminated because they have no comparisions", "   Loc     name      y_com"};
  for (int I = 1; I <= yr.L; ++I)
    if (yr.flag[ix(I)] <= 0) r.push_back(location_record(I, yr.names[ix(I)], {yr.y[ix(I)]}));
  // The diagonal of K is set to agree with the flags: 1 for a retained location, so that
  // reduced_matrices does not count its own cell as empty, and 0 otherwise, so that it is not
  // counted as stray. full_sweep skips the diagonal, so this does not alter the marginals.
  for (int I = 1; I <= yr.L; ++I) yr.K[Year::at(I, I)] = yr.flag[ix(I)] > 0 ? 1 : 0;
  return r;
}

// Sums the marginals afresh from the matrices: g from E, l from Z and y from K. Each cell below
// the diagonal counts for both its row and its column location. Whatever was read as a marginal is
// overwritten.
void full_sweep(Year& yr) {
  std::vector<std::uint32_t> g(ix(yr.L + 1), 0), l(ix(yr.L + 1), 0), y(ix(yr.L + 1), 0);
  for (int I = 2; I <= yr.L; ++I) {
    for (int J = 1; J <= I - 1; ++J) {
      const std::size_t p = Year::at(I, J);
      g[ix(I)] += static_cast<std::uint32_t>(yr.E[p]);
      g[ix(J)] += static_cast<std::uint32_t>(yr.E[p]);
      l[ix(I)] += static_cast<std::uint32_t>(yr.Z[p]);
      l[ix(J)] += static_cast<std::uint32_t>(yr.Z[p]);
      y[ix(I)] += static_cast<std::uint32_t>(yr.K[p]);
      y[ix(J)] += static_cast<std::uint32_t>(yr.K[p]);
    }
  }
  for (int I = 1; I <= yr.L; ++I) {
    yr.g[ix(I)] = wrapped(g[ix(I)]);
    yr.l[ix(I)] = wrapped(l[ix(I)]);
    yr.y[ix(I)] = wrapped(y[ix(I)]);
  }
}

// Takes out one location per pass until the chosen one has comparisons with all the other retained
// locations or none can be chosen. The first pass works with the marginals as read; each later one
// uses those full_sweep has summed. An eliminated location ends with y at zero and cannot be
// chosen again, so the loop ends.
Elimination eliminate(Year& yr) {
  Elimination out;
  out.listing = {" Locations eliminated because they have empty cells",
                 "   Loc     name      g_com     l_com     y_com"};
  std::vector<char> held_up(ix(yr.L + 1), 0);  // not below the threshold in some pass
  for (;;) {
    // A retained location compared with every other one has NLC - 1 year comparisons, so 5
    // retained locations give a threshold of 4. NLC can fall from pass to pass, hence the new
    // value each time.
    const std::int32_t NLCT = yr.NLC - 1;
    for (int I = 1; I <= yr.L; ++I)
      if (yr.y[ix(I)] >= NLCT) held_up[ix(I)] = 1;
    int LOC = 0;
    std::int32_t MINK = yr.L + 1;
    std::int32_t MINE = 132000;
    for (int I = 1; I <= yr.L; ++I) {
      // A location replaces the held one only if neither count is larger, so the result depends on
      // the order and need not have the fewest y. If 30 genotype and 2 year comparisons are held,
      // a later location with 40 and 1 is passed over. With equal counts the higher number wins.
      const std::int32_t y = yr.y[ix(I)], g = yr.g[ix(I)];
      if (y != 0 && y <= MINK && g <= MINE) {
        LOC = I;
        MINK = y;
        MINE = g;
      }
    }
    // If nothing was chosen, MINK is still L + 1, which is above any threshold, so the function
    // returns here before LOC = 0 could be used as an index.
    if (MINK >= NLCT) return out;

    // A location flagged -1 can still be chosen, when the summed marginals give it year
    // comparisons that the input's marginal did not show. It was never part of NLC, so taking it
    // out must not lower the count.
    if (yr.flag[ix(LOC)] > 0)
      --yr.NLC;
    else
      ++out.not_counted;
    yr.flag[ix(LOC)] = 0;
    ++out.eliminated;
    // The chosen location is below the threshold in this pass, so its mark can only come from an
    // earlier one: it became eligible only after other eliminations.
    if (held_up[ix(LOC)]) ++out.chained;
    // Written before the cells are cleared, so the record shows the counts the choice was made on.
    out.listing.push_back(
        location_record(LOC, yr.names[ix(LOC)], {yr.g[ix(LOC)], yr.l[ix(LOC)], yr.y[ix(LOC)]}));

    for (int I = 1; I <= yr.L; ++I) {
      // Only cells with row at or above column are stored, so the cells of LOC lie along its row
      // up to the diagonal and down its column after that.
      const std::size_t p = I <= LOC ? Year::at(LOC, I) : Year::at(I, LOC);
      yr.P[p] = 0.0;
      yr.E[p] = 0;
      yr.Z[p] = 0;
      yr.K[p] = 0;
    }
    // The neighbours of LOC lose the comparisons they had with it, so all marginals must be summed
    // again before the next choice.
    full_sweep(yr);
  }
}

// NLN numbers the retained locations from 1 without gaps, beside the old number I. These are the
// new numbers the reduced matrices use.
Records marginal_listing(const Year& yr) {
  Records r{" Locations present and their marginal frequencies", "  NLN  OLN LocName   G-Com     L_Com    Y_Com"};
  int NLN = 0;
  for (int I = 1; I <= yr.L; ++I) {
    if (yr.flag[ix(I)] <= 0) continue;
    ++NLN;
    r.push_back(int_field(NLN, 5) + int_field(I, 5) + " " + yr.names[ix(I)] + " " + int_field(yr.g[ix(I)], 6) +
                "    " + int_field(yr.l[ix(I)], 6) + "    " + int_field(yr.y[ix(I)], 6));
  }
  return r;
}

// All L locations are written, the eliminated ones too. In the first matrix the column after the
// number holds the flag, and in the three count matrices the marginal. Both leads are 4 + 7 = 11
// characters, the width of the pad, so continued rows line up.
Records full_size_matrices(const Year& yr) {
  Records r{int_field(yr.NLC, 4)};
  const std::string pad(11, ' ');
  for (int i = 1; i <= yr.L; ++i)
    row_records(r, int_field(i, 4) + int_field(yr.flag[ix(i)], 7), pad, real_fields(yr.P, i), 10);
  const std::pair<const std::vector<std::int32_t>*, const std::vector<std::int32_t>*> counts[] = {
      {&yr.E, &yr.g}, {&yr.Z, &yr.l}, {&yr.K, &yr.y}};
  for (const auto& [T, m] : counts)
    for (int i = 1; i <= yr.L; ++i) row_records(r, int_field(i, 4) + int_field((*m)[ix(i)], 7), pad, int_fields(*T, i), 28);
  return r;
}

// Copies the retained rows and columns into a smaller Year and writes that to both outputs; yr
// itself is left unchanged. The counts of empty and stray cells are only reported and do not
// affect the records.
Reduced reduced_matrices(const Year& yr) {
  Reduced out;
  std::vector<int> keep;  // old numbers of new locations 1, 2, ...
  for (int i = 1; i <= yr.L; ++i)
    if (yr.flag[ix(i)] > 0) keep.push_back(i);
  const int n = static_cast<int>(keep.size());
  // The loops below run to NLC but index arrays of length n, so a difference must stop here.
  if (n != yr.NLC) throw std::logic_error("reference: NLC differs from the number of retained locations");

  for (int i = 1; i <= yr.L; ++i)
    for (int j = 1; j <= i; ++j) {
      // An empty cell is a retained pair without year comparisons; a stray one has year
      // comparisons although one of its locations is not retained.
      const bool both = yr.flag[ix(i)] > 0 && yr.flag[ix(j)] > 0;
      const std::int32_t k = yr.K[Year::at(i, j)];
      if (both && k == 0) ++out.empty_cells;
      if (!both && k != 0) ++out.stray_cells;
    }

  Year red(n);
  for (int p = 1; p <= n; ++p) {
    const int i = keep[ix(p)];
    red.names[ix(p)] = yr.names[ix(i)];
    red.g[ix(p)] = yr.g[ix(i)];
    red.l[ix(p)] = yr.l[ix(i)];
    red.y[ix(p)] = yr.y[ix(i)];
    for (int q = 1; q <= p; ++q) {
      // keep is in rising order, so q up to p gives an old column no larger than the old row, and
      // the source cell is always within the stored triangle.
      const std::size_t from = Year::at(i, keep[ix(q)]), to = Year::at(p, q);
      red.P[to] = yr.P[from];
      red.E[to] = yr.E[from];
      red.Z[to] = yr.Z[from];
      red.K[to] = yr.K[from];
    }
  }

  out.ema.push_back(int_field(yr.NLC, 6));
  if (yr.L == 0) {
    out.ema.push_back("");
  } else {
    std::string rec;
    for (int i = 1; i <= yr.L; ++i) {
      rec += int_field(yr.flag[ix(i)], 4);
      // A record ends after 30 flags or at the last location: 65 locations give records of 30, 30
      // and 5, and 30 give just one. With no locations a single empty record is written instead.
      if (i % 30 == 0 || i == yr.L) {
        out.ema.push_back(rec);
        rec.clear();
      }
    }
  }
  Records prox;
  // The lead is 6 + 1 + 8 + 1 = 16 characters, matched by the pad. The same records go into both
  // ema and elm, so they are built once.
  for (int p = 1; p <= yr.NLC; ++p)
    row_records(prox, int_field(p, 6) + " " + red.names[ix(p)] + " ", std::string(16, ' '), real_fields(red.P, p), 10);
  out.ema.insert(out.ema.end(), prox.begin(), prox.end());

  out.elm = {" Number of locations without missing cells" + int_field(yr.NLC, 5), " Reduced Proximity Matrix",
             "  NLNA LocName   PII'((I1=1,NLC),I2=1,I1))"};
  out.elm.insert(out.elm.end(), prox.begin(), prox.end());
  struct Section {
    const char* title;
    const char* header;
    const std::vector<std::int32_t>* T;
    const std::vector<std::int32_t>* m;
  };
  const Section sections[] = {
      {" Reduced Genotype Comparisions Matrix", "     GenComp  EII'((I1=1,NLC),I2=1,I1))", &red.E, &red.g},
      {" Reduced Location Comparisions Matrix", "     LocComp  ZII'((I1=1,NLC),I2=1,I1))", &red.Z, &red.l},
      {" Reduced Year Comparisions Matrix", "    YearComp  KII'((I1=1,NLC),I2=1,I1))", &red.K, &red.y},
  };
  // The three count matrices are laid out alike, each row led by its new number and its marginal.
  // The marginals are copied from yr, so full_sweep must have run before.
  for (const Section& s : sections) {
    out.elm.push_back(s.title);
    out.elm.push_back(s.header);
    for (int p = 1; p <= yr.NLC; ++p)
      row_records(out.elm, int_field(p, 4) + int_field((*s.m)[ix(p)], 7), std::string(11, ' '), int_fields(*s.T, p), 28);
  }
  return out;
}

namespace {

// The records of an input file, each without its line end.
class Input {
 public:
  // Splits at LF and drops one CR before it, so both kinds of line end read the same. A last
  // record without a line end is kept, and a line end at the very end adds no empty record.
  explicit Input(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      const std::size_t nl = text.find('\n', pos);
      std::string_view rec = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
      if (!rec.empty() && rec.back() == '\r') rec.remove_suffix(1);
      lines_.emplace_back(rec);
      if (nl == std::string_view::npos) break;
      pos = nl + 1;
    }
  }

  // A text read: the first `width` columns of the next record, blank-filled.
  std::string text(std::size_t width) {
    // A short record is filled up with blanks, so callers may index any column up to width.
    // Columns beyond it are lost, since the next read starts on the next record.
    if (at_ >= lines_.size()) throw std::runtime_error("reference: end of file in a text read");
    std::string r = lines_[at_++].substr(0, width);
    r.resize(width, ' ');
    return r;
  }

  // A free-form read of n values from the next record on; false when an
  // end-aware read meets the end of the file before its first value.
  bool values(std::size_t n, std::vector<std::string>& out, bool end_aware = false) {
    // Goes on over as many records as it needs and passes over blank ones. What is left on the
    // last record is dropped: three values from "1 2" and "3 4" give 1, 2, 3, and the next read
    // starts after the 4. Asking for no values uses up no record.
    out.clear();
    while (out.size() < n) {
      if (at_ >= lines_.size()) {
        // The end of the file is a normal end only before the first value; after that it means a
        // cut-off list and throws.
        if (end_aware && out.empty()) return false;
        throw std::runtime_error("reference: end of file in a free-form read");
      }
      const std::string& rec = lines_[at_++];
      // In Fortran list-directed input a comma, star or slash separates, repeats or ends values.
      // Such records are refused, wherever the character stands, so that they are not split
      // wrongly on blanks alone.
      if (rec.find_first_of(",*/") != std::string::npos)
        throw std::runtime_error("reference: free-form input beyond blanks and tabs: " + rec);
      std::size_t p = 0;
      while (out.size() < n) {
        p = rec.find_first_not_of(" \t", p);
        if (p == std::string::npos) break;
        const std::size_t q = std::min(rec.find_first_of(" \t", p), rec.size());
        out.push_back(rec.substr(p, q - p));
        p = q;
      }
    }
    return true;
  }

 private:
  std::vector<std::string> lines_;
  std::size_t at_ = 0;
};

// The whole token must be a number, so "12.0" is refused. The plus sign is skipped by hand because
// from_chars does not accept one. Parsing in 64 bits lets a value outside the 32-bit range be
// detected.
std::int32_t to_int(const std::string& t) {
  const char* b = t.data();
  const char* e = b + t.size();
  if (b != e && *b == '+') ++b;
  std::int64_t v = 0;
  const auto [end, ec] = std::from_chars(b, e, v);
  if (ec != std::errc() || end != e || v < INT32_MIN || v > INT32_MAX)
    throw std::runtime_error("reference: not a 32-bit integer: " + t);
  return static_cast<std::int32_t>(v);
}

// strtod does not know the Fortran exponent letter D, so 1.5D-03 is read as 1.5E-03. Characters
// left over after the number make the token invalid.
double to_real(std::string t) {
  for (char& c : t)
    if (c == 'D' || c == 'd') c = 'E';
  char* end = nullptr;
  const double v = std::strtod(t.c_str(), &end);
  if (t.empty() || end != t.c_str() + t.size()) throw std::runtime_error("reference: not a real: " + t);
  return v;
}

std::vector<std::int32_t> read_ints(Input& in, std::size_t n) {
  std::vector<std::string> t;
  in.values(n, t);
  std::vector<std::int32_t> v;
  for (const std::string& s : t) v.push_back(to_int(s));
  return v;
}

void add(Records& to, const Records& from) { to.insert(to.end(), from.begin(), from.end()); }

// The names as the listing "1X, 10A8" writes them.
void name_listing(Records& elm, const std::vector<std::string>& names) {
  // No names still make one empty record, as for the flags in the reduced output.
  if (names.empty()) {
    elm.push_back("");
    return;
  }
  std::string rec = " ";
  for (std::size_t k = 0; k < names.size(); ++k) {
    if (k > 0 && k % 10 == 0) {
      elm.push_back(rec);
      rec = " ";
    }
    rec += names[k];
  }
  elm.push_back(rec);
}

}  // namespace

// The reads from prx and naq must keep this order, since each starts on the next record of its
// text. A return before the year loop gives a job with partial texts and no year reports.
Job run_job(std::string_view prx_text, std::string_view naq_text, const Capacities& capacities) {
  Input prx(prx_text), naq(naq_text);
  Job job;
  Records elm, ema, mae;

  const std::vector<std::int32_t> h = read_ints(prx, 5);
  const std::int32_t MAXY = h[0], MAXL = h[1], MAXG = h[2], IYS = h[3], IYF = h[4];
  // Worked out in 64 bits, as the difference of two years or the product for a large MAXL could
  // overflow 32. With MAXL = 70, NTM is 70 x 71 / 2 = 2485.
  const std::int64_t NYA = std::int64_t{IYF} - IYS + 1;
  const std::int64_t NTM = std::int64_t{MAXL} * (MAXL + 1) / 2;

  elm = {" Maximum number of years in data set             (MAXY) = " + int_field(MAXY, 6),
         " Maximum number of locations in data set         (MAXL) = " + int_field(MAXL, 6),
         " Maximum number of genotypes in data set         (MAXG) = " + int_field(MAXG, 6),
         " Year sequential analyses starts                  (IYS) = " + int_field(IYS, 6),
         " Year sequential analyses finishes                (IYF) = " + int_field(IYF, 6),
         " Number of years in analysis                      (NYA) = " + int_field(NYA, 6),
         " Number of elements in LxL upper triagular matrix (NTM) = " + int_field(NTM, 6)};
  std::string header;
  for (std::int64_t v : {std::int64_t{MAXY}, std::int64_t{MAXL}, std::int64_t{MAXG}, std::int64_t{IYS},
                         std::int64_t{IYF}, NYA, NTM})
    header += int_field(v, 6);
  ema = {header};
  mae = {header};

  // With 70 locations need_DZ is 2486 and need_MZ is 3 x 2485 + 280 + 1 = 7736.
  const std::int64_t need_DZ = NTM + 1, need_Z = 1, need_MZ = 3 * NTM + 4 * std::int64_t{MAXL} + 1,
                     need_AZ = std::int64_t{MAXY} + 2 * std::int64_t{MAXL} + MAXG + 1;
  Capacities cap = capacities;
  // Capacities sized to the job are only ever raised, never lowered, so after this a refusal can
  // come only from a negative count.
  if (cap.sized_to_job) {
    if (need_DZ > cap.DZ) cap.DZ = need_DZ;
    if (need_Z > cap.Z) cap.Z = need_Z;
    if (need_MZ > cap.MZ) cap.MZ = need_MZ;
    if (need_AZ > cap.AZ) cap.AZ = need_AZ;
  }
  const bool refused = MAXY < 0 || MAXL < 0 || MAXG < 0 || need_DZ > cap.DZ || need_Z > cap.Z || need_MZ > cap.MZ ||
                       need_AZ > cap.AZ;
  add(elm, {"", " DIMENSIONS OF ARRAYS:",
            " PRESENT DIMENSIONS:  DZ=" + int_field(cap.DZ, 6) + " Z=" + int_field(cap.Z, 6) + " MZ=" +
                int_field(cap.MZ, 6) + " AZ=" + int_field(cap.AZ, 6),
            " DIMENSIONS REQUIRED: DZ=" + int_field(need_DZ, 6) + " Z=" + int_field(need_Z, 6) + " MZ=" +
                int_field(need_MZ, 6) + " AZ=" + int_field(need_AZ, 6)});

  // Joins whatever the three lists hold at the time of the call, which lets the early returns and
  // the normal end share it.
  auto finish = [&]() {
    job.elm = testing_support::join(elm);
    job.ema = testing_support::join(ema);
    job.mae = testing_support::join(mae);
    return job;
  };
  // Comes after the dimensions are listed, so a refused job still shows what it needed, and before
  // any negative count could be used as a size.
  if (refused) return finish();

  const std::string title = naq.text(50);
  add(elm, {"", " Job is " + title});
  ema.push_back(title);
  mae.push_back(title);

  const std::string option = prx.text(24);
  // The four options stand in columns 6, 12, 18 and 24. The text read has filled the record to 24
  // characters, so a short one gives blanks, and a blank selects none of the special steps below.
  const char WEIGHT = option[5], PRXTYP = option[11], SEDTYP = option[17], CORTYP = option[23];
  add(elm, {std::string(" Weighted (W) or unweighted (U) analysis (WEIGHT) ") + WEIGHT,
            std::string(" SED (S) or COR (C) measure              (PRXTYP) ") + PRXTYP,
            std::string(" Centered (C) or standardized (S) SED    (SEDTYP) ") + SEDTYP,
            std::string(" Normal (N) or Z (Z) average correlation (CORTYP) ") + CORTYP});
  const std::string copy = std::string(5, ' ') + WEIGHT + std::string(5, ' ') + PRXTYP + std::string(5, ' ') +
                           SEDTYP + std::string(5, ' ') + CORTYP;
  ema.push_back(copy);
  mae.push_back(copy);

  const std::vector<std::int32_t> counts = read_ints(naq, 3);
  // Only the first difference is reported, in the order years, locations, genotypes.
  const char* mismatch = counts[0] != MAXY   ? " No. years specified not the same as in *.NAQ file"
                         : counts[1] != MAXL ? " No. locations specified not the same as in *.NAQ file"
                         : counts[2] != MAXG ? " No. genotypes specified not the same as in *.NAQ file"
                                             : nullptr;
  if (mismatch != nullptr) {
    add(elm, {"", mismatch});
    return finish();
  }
  add(elm, {"", " Sequence starts in year " + int_field(IYS, 3) + " & finishes in year " + int_field(IYF, 3),
            " Read names of years, locations & entries in job"});

  std::vector<std::string> years, locations, genotypes;
  for (int k = 0; k < MAXY; ++k) years.push_back(naq.text(8));
  for (int k = 0; k < MAXL; ++k) locations.push_back(naq.text(8));
  for (int k = 0; k < MAXG; ++k) genotypes.push_back(naq.text(8));
  name_listing(elm, years);
  name_listing(elm, locations);
  name_listing(elm, genotypes);
  elm.push_back(" For each year");

  std::vector<std::string> t;
  // The end of prx is accepted only where a new year's index would stand; inside a year it throws.
  while (prx.values(1, t, true)) {
    const std::int32_t index = to_int(t[0]);
    if (index < 1 || index > MAXY) throw std::runtime_error("reference: year index out of range");
    const std::string& name = years[ix(index)];
    ema.push_back(int_field(index, 6) + "    " + name);
    mae.push_back(int_field(index, 6) + "    " + name);
    add(elm, {"", "   For year " + name, " Read cummulative matrices"});

    Year yr(MAXL);
    yr.names = locations;
    for (int i = 1; i <= MAXL; ++i) {
      // Each row starts on a new record and holds i values, the diagonal last. Values may continue
      // on further records.
      prx.values(static_cast<std::size_t>(i), t);
      for (int j = 1; j <= i; ++j) yr.P[Year::at(i, j)] = to_real(t[ix(j)]);
    }
    const std::pair<std::vector<std::int32_t>*, std::vector<std::int32_t>*> blocks[] = {
        {&yr.E, &yr.g}, {&yr.Z, &yr.l}, {&yr.K, &yr.y}};
    for (const auto& [T, m] : blocks)
      for (int i = 1; i <= MAXL; ++i) {
        // A row of counts has its marginal in front of the i cells, hence the extra value.
        const std::vector<std::int32_t> v = read_ints(prx, static_cast<std::size_t>(i) + 1);
        (*m)[ix(i)] = v[0];
        for (int j = 1; j <= i; ++j) (*T)[Year::at(i, j)] = v[static_cast<std::size_t>(j)];
      }

    elm.push_back(" Calculate weighted or unweighted averages");
    // The three steps build on each other: the average is taken of the stored values, z averages
    // are then turned into correlations, and only correlations can be combined into SEDs.
    average(yr, WEIGHT == 'W');
    if (CORTYP == 'Z') {
      elm.push_back(" Reconvert zs to rs");
      back_transform(yr);
    }
    if (PRXTYP == 'R') {
      elm.push_back(" Convert CORs to SEDs");
      to_sed(yr);
    }
    YearReport report;
    report.name = name;
    elm.push_back(" Record locations with no comparisions");
    const Records none = no_comparisons(yr);
    add(elm, none);
    // The listing begins with two heading records, and the rest is one record for each location
    // without comparisons.
    report.no_comparisons = static_cast<int>(none.size()) - 2;
    elm.push_back(" Eliminate locations with empty cells");
    const Elimination el = eliminate(yr);
    add(elm, el.listing);
    report.eliminated = el.eliminated;
    report.not_counted = el.not_counted;
    report.chained = el.chained;
    elm.push_back(" Recalculate marginal frequencies");
    // If nothing was eliminated, the marginals are still those read from the input, and this
    // replaces them with sums of the cells. After an elimination it repeats the last sweep with
    // the same result.
    full_sweep(yr);
    elm.push_back(" Write marginal frequencies");
    add(elm, marginal_listing(yr));
    elm.push_back(" Write eliminated matrices");
    add(mae, full_size_matrices(yr));
    elm.push_back(" Calculate and write reduced matrices");
    const Reduced red = reduced_matrices(yr);
    add(ema, red.ema);
    add(elm, red.elm);
    report.NLC = yr.NLC;
    report.empty_cells = red.empty_cells;
    report.stray_cells = red.stray_cells;
    job.years.push_back(report);
  }
  return finish();
}

}  // namespace reference

#include <charconv>
#include <cmath>
#include <cstring>

#include "record/in_stream.hpp"
#include "record/numbers.hpp"

namespace record {

Conversion parse_int(std::string_view t, std::int32_t& out) {
  std::size_t i = 0;
  bool neg = false;
  if (i < t.size() && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  if (i == t.size()) return Conversion::Unreadable;
  std::uint64_t v = 0;
  bool big = false;
  for (; i < t.size(); ++i) {
    const unsigned d = static_cast<unsigned char>(t[i]) - '0';
    if (d > 9) return Conversion::Unreadable;
    if (!big) {
      v = v * 10 + d;
      if (v > (std::uint64_t{1} << 31)) big = true;
    }
  }
  if (big || (!neg && v > 0x7FFFFFFFu)) return Conversion::OutOfRange;
  out = neg ? static_cast<std::int32_t>(-static_cast<std::int64_t>(v)) : static_cast<std::int32_t>(v);
  return Conversion::Ok;
}

Conversion parse_real(char* t, std::size_t len, double& out) {
  // Check the form first: the library conversion would also take inf, nan
  // and hexadecimal forms, which are not numbers of this file.
  std::size_t i = 0;
  bool neg = false;
  if (i < len && (t[i] == '+' || t[i] == '-')) neg = t[i++] == '-';
  const std::size_t start = i;
  std::size_t int_digits = 0, frac_digits = 0;
  std::int64_t lead = 0;  // decimal exponent of the first non-zero digit, less one
  bool nonzero = false;
  std::int64_t pos_exp = 0;  // place value of the digit being read
  while (i < len && t[i] >= '0' && t[i] <= '9') {
    if (!nonzero && t[i] != '0') nonzero = true;
    if (nonzero) ++pos_exp;
    ++int_digits;
    ++i;
  }
  lead = pos_exp;
  if (i < len && t[i] == '.') {
    ++i;
    while (i < len && t[i] >= '0' && t[i] <= '9') {
      if (!nonzero) {
        if (t[i] != '0') nonzero = true;
        else --lead;
      }
      ++frac_digits;
      ++i;
    }
  }
  if (int_digits + frac_digits == 0) return Conversion::Unreadable;
  std::int64_t exp = 0;
  std::size_t letter = len;
  if (i < len && (t[i] == 'E' || t[i] == 'e' || t[i] == 'D' || t[i] == 'd')) {
    letter = i;
    ++i;
    bool eneg = false;
    if (i < len && (t[i] == '+' || t[i] == '-')) eneg = t[i++] == '-';
    if (i == len) return Conversion::Unreadable;
    for (; i < len; ++i) {
      const unsigned d = static_cast<unsigned char>(t[i]) - '0';
      if (d > 9) return Conversion::Unreadable;
      if (exp < 100000000) exp = exp * 10 + d;
    }
    if (eneg) exp = -exp;
  }
  if (i != len) return Conversion::Unreadable;
  if (!nonzero) {
    out = neg ? -0.0 : 0.0;
    return Conversion::Ok;
  }
  // from_chars takes no leading plus; the minus is put back afterwards.
  double v = 0;
  char saved = 0;
  if (letter < len) {
    saved = t[letter];
    t[letter] = 'e';
  }
  const auto res = std::from_chars(t + start, t + len, v, std::chars_format::general);
  if (letter < len) t[letter] = saved;
  if (res.ec == std::errc::result_out_of_range || (res.ec == std::errc() && std::isinf(v))) {
    // Either too large for a 64-bit real, or so small that it is zero.
    if (lead + exp > 0) return Conversion::OutOfRange;
    v = 0.0;
  } else if (res.ec != std::errc() || res.ptr != t + len) {
    return Conversion::Unreadable;
  }
  out = neg ? -v : v;
  return Conversion::Ok;
}

namespace {

bool is_sep(char c) { return c == ' ' || c == '\t' || c == ',' || c == '/' || c == '\n'; }

}  // namespace

bool InStream::read_free(std::initializer_list<Target> targets, bool end_aware) {
  const Target* tg = targets.begin();
  const Target* const tg_end = targets.end();
  std::size_t at = 0;
  auto skip_empty = [&] {
    while (tg != tg_end && at == tg->count) {
      ++tg;
      at = 0;
    }
  };
  skip_empty();
  if (tg == tg_end) return true;
  null_len_ = 0;
  value_len_ = 0;
  bool taken = false;       // a variable was reached, by a value or a null
  bool after_value = false;  // a value ended and no comma has followed yet

  for (;;) {
    if (!more()) {
      if (end_aware && !taken) return false;
      fail(Fault::EndOfFile, {});
    }
    char c = buf_[pos_];
    if (c == ' ' || c == '\t') {
      ++pos_;
      continue;
    }
    if (c == '\n') {  // the end of a record separates like a blank
      ++pos_;
      ++line_;
      continue;
    }
    if (c == '\r') {
      if (pos_ + 1 == end_) fill(pos_);
      if (pos_ + 1 < end_ && buf_[pos_ + 1] == '\n') {
        pos_ += 2;
        ++line_;
        continue;
      }
      // A CR not followed by LF is a character of the record, as in a token.
    }
    if (c == ',') {
      ++pos_;
      if (after_value) {
        after_value = false;
      } else {  // two commas in a row: the variable keeps its value
        taken = true;
        value_line_ = line_;
        null_text_[0] = ',';
        null_len_ = 1;
        ++at;
        skip_empty();
        if (tg == tg_end) break;
      }
      continue;
    }
    if (c == '/') {
      value_line_ = line_;
      null_text_[0] = '/';
      null_len_ = 1;
      ++pos_;
      break;
    }

    // A token runs to the next separator; it must lie whole in the buffer.
    std::size_t t0 = pos_;
    std::size_t p = pos_;
    std::size_t star = 0;  // the first '*' from the token's start, plus one
    for (;;) {
      if (p == end_) {
        const std::size_t off = p - t0;
        const bool got = fill(t0);
        t0 = 0;
        p = off;
        if (!got) {
          if (!eof_) fail(Fault::Unreadable, std::string_view(buf_.get(), std::min<std::size_t>(end_, 60)), "value too long");
          break;
        }
        continue;
      }
      c = buf_[p];
      if (is_sep(c)) break;
      if (c == '*' && star == 0) star = p - t0 + 1;
      if (c == '\r') {
        if (p + 1 == end_) {
          const std::size_t off = p - t0;
          fill(t0);
          t0 = 0;
          p = off;
          // With the buffer full the CR ends the token and what follows it
          // is seen later; at the end of the file it belongs to the token.
          if (p + 1 == end_ && !eof_) break;
        }
        if (p + 1 < end_ && buf_[p + 1] == '\n') break;
      }
      ++p;
    }
    pos_ = p;
    value_line_ = line_;
    char* tok = buf_.get() + t0;
    std::size_t len = p - t0;

    // r*v: r repetitions of v; r* alone: r null values.
    std::int64_t repeat = 1;
    if (star != 0) {
      const std::size_t k = star - 1;
      std::int64_t r = 0;
      bool ok = k > 0;
      for (std::size_t q = 0; q < k && ok; ++q) {
        const unsigned d = static_cast<unsigned char>(tok[q]) - '0';
        if (d > 9) ok = false;
        else if (r <= 0x7FFFFFFF) r = r * 10 + d;
      }
      if (!ok || r == 0) fail(Fault::Unreadable, std::string_view(tok, len), "repeat count");
      if (r > 0x7FFFFFFF) fail(Fault::OutOfRange, std::string_view(tok, len), "repeat count");
      repeat = r;
      tok += k + 1;
      len -= k + 1;
    }
    taken = true;
    null_len_ = 0;
    if (len == 0) {  // r* : nulls
      null_len_ = std::min(star, sizeof null_text_);
      std::memcpy(null_text_, tok - star, null_len_);
      while (repeat-- > 0 && tg != tg_end) {
        ++at;
        skip_empty();
      }
    } else {
      // One conversion per kind of target met by the repetitions.
      bool have_int = false, have_real = false;
      std::int32_t iv = 0;
      double rv = 0;
      while (repeat > 0 && tg != tg_end) {
        if (tg->kind == Target::Kind::Int) {
          if (!have_int) {
            const Conversion cv = parse_int(std::string_view(tok, len), iv);
            if (cv != Conversion::Ok)
              fail(cv == Conversion::OutOfRange ? Fault::OutOfRange : Fault::Unreadable,
                   std::string_view(tok, len), cv == Conversion::OutOfRange ? "not a 32-bit integer" : "integer expected");
            have_int = true;
          }
          const std::size_t n = std::min<std::size_t>(tg->count - at, static_cast<std::size_t>(repeat));
          std::fill_n(tg->ints + at, n, iv);
          at += n;
          repeat -= static_cast<std::int64_t>(n);
        } else {
          if (!have_real) {
            const Conversion cv = parse_real(tok, len, rv);
            if (cv != Conversion::Ok)
              fail(cv == Conversion::OutOfRange ? Fault::OutOfRange : Fault::Unreadable, std::string_view(tok, len),
                   cv == Conversion::OutOfRange ? "beyond the range of a 64-bit real" : "real expected");
            have_real = true;
          }
          const std::size_t n = std::min<std::size_t>(tg->count - at, static_cast<std::size_t>(repeat));
          std::fill_n(tg->reals + at, n, rv);
          at += n;
          repeat -= static_cast<std::int64_t>(n);
        }
        skip_empty();
      }
    }
    if (tg == tg_end) {
      // The value that took the last variable, as written, for messages.
      value_len_ = std::min(p - t0, sizeof value_text_);
      std::memcpy(value_text_, buf_.get() + t0, value_len_);
      break;
    }
    after_value = true;
  }
  // The rest of the record after the last value is not read.
  skip_record();
  return true;
}

}  // namespace record

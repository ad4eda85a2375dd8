#include <cstring>
#include <string>

#include "record/in_stream.hpp"
#include "record/numbers.hpp"

namespace record {

namespace {

// What ends a token: a separator, the slash that ends the read, a record's end.
constexpr bool is_sep(char c) { return separates_values(c) || c == '/' || c == '\n'; }

// The characters that end a token, the star of a repeat count and CR: every
// character below 64 that a token cannot simply run on over (digits, points
// and signs can).
constexpr std::uint64_t look_mask() {
  std::uint64_t mask = 0;
  for (unsigned c = 0; c < 64; ++c)
    if (is_sep(static_cast<char>(c)) || c == '*' || c == '\r') mask |= std::uint64_t{1} << c;
  return mask;
}
constexpr std::uint64_t kLook = look_mask();
inline bool needs_look(char c) {
  const unsigned u = static_cast<unsigned char>(c);
  return u < 64 && ((kLook >> u) & 1) != 0;
}

}  // namespace

// What the read meets after the separators.
enum class InStream::Met : std::uint8_t {
  Token,  // the first character of a value (or of r*)
  Null,   // a comma after a comma: a null value
  Slash,  // the end of the read
  End,    // the end of the file
};

// A token as it lies in the buffer, until the next refill.
struct InStream::Token {
  std::size_t begin, end;  // the whole token
  std::size_t star;        // the first '*' from its start, plus one; 0 for none
  std::size_t value;       // where the value starts, after any r*
};

// The variables of a free-form read, element by element; empty runs are
// passed over.
class InStream::TargetCursor {
 public:
  TargetCursor(const Target* first, const Target* last) : tg_(first), end_(last) { skip_full(); }
  bool done() const { return tg_ == end_; }
  const Target& target() const { return *tg_; }
  std::size_t at() const { return at_; }
  std::size_t left() const { return tg_->count - at_; }
  // Variables reached so far, over all targets.
  std::size_t reached() const { return reached_; }
  void advance(std::size_t n) {
    at_ += n;
    reached_ += n;
    skip_full();
  }

 private:
  void skip_full() {
    while (tg_ != end_ && at_ == tg_->count) {
      ++tg_;
      at_ = 0;
    }
  }
  const Target* tg_;
  const Target* end_;
  std::size_t at_ = 0;
  std::size_t reached_ = 0;
};

// Passes over blanks, ends of records and the comma that follows a value.
inline InStream::Met InStream::next_token(bool& after_value) {
  for (;;) {
    if (!more()) return Met::End;
    const char c = buf_[pos_];
    if (is_blank(c)) {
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
      return Met::Token;
    }
    if (c == ',') {
      ++pos_;
      if (!after_value) return Met::Null;  // two commas in a row
      after_value = false;
      continue;
    }
    if (c == '/') {
      ++pos_;
      return Met::Slash;
    }
    return Met::Token;
  }
}

// A token runs to the next separator; it must lie whole in the buffer.
inline InStream::Token InStream::scan_token() {
  std::size_t t0 = pos_;
  std::size_t p = pos_;
  std::size_t star = 0;
  for (;;) {
    // The characters of a number, in a tight loop up to the first that
    // needs a closer look or the end of what the buffer holds.
    {
      const char* const b = buf_.get();
      const std::size_t e = end_;
      while (p < e && !needs_look(b[p])) ++p;
    }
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
    const char c = buf_[p];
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
  return {t0, p, star, t0};
}

// r*v: r repetitions of v; r* alone: r null values. Returns r (1 without a
// star) and moves the token's value past the star.
inline std::int64_t InStream::repeat_count(Token& tok) {
  if (tok.star == 0) return 1;
  const char* const t = buf_.get() + tok.begin;
  const std::string_view whole(t, tok.end - tok.begin);
  const std::size_t k = tok.star - 1;
  std::int64_t r = 0;
  bool ok = k > 0;
  for (std::size_t q = 0; q < k && ok; ++q) {
    const unsigned d = static_cast<unsigned char>(t[q]) - '0';
    if (d > 9) ok = false;
    else if (r <= 0x7FFFFFFF) r = r * 10 + d;
  }
  if (!ok || r == 0) fail(Fault::Unreadable, whole, "repeat count");
  if (r > 0x7FFFFFFF) fail(Fault::OutOfRange, whole, "repeat count");
  tok.value = tok.begin + tok.star;
  return r;
}

// Converts the value once per kind of variable its repetitions meet.
inline void InStream::assign(const Token& tok, std::int64_t repeat, TargetCursor& tg) {
  const std::string_view text(buf_.get() + tok.value, tok.end - tok.value);
  bool have_int = false, have_real = false;
  std::int32_t iv = 0;
  double rv = 0;
  while (repeat > 0 && !tg.done()) {
    const Target& t = tg.target();
    const std::size_t n = std::min<std::size_t>(tg.left(), static_cast<std::size_t>(repeat));
    if (t.kind == Target::Kind::Int) {
      if (!have_int) {
        const Conversion cv = parse_int(text, iv);
        if (cv != Conversion::Ok)
          fail(cv == Conversion::OutOfRange ? Fault::OutOfRange : Fault::Unreadable, text,
               cv == Conversion::OutOfRange ? "not a 32-bit integer" : "integer expected");
        have_int = true;
      }
      std::fill_n(t.ints + tg.at(), n, iv);
    } else {
      if (!have_real) {
        const Conversion cv = parse_real(text, rv);
        if (cv != Conversion::Ok)
          fail(cv == Conversion::OutOfRange ? Fault::OutOfRange : Fault::Unreadable, text,
               cv == Conversion::OutOfRange ? "beyond the range of a 64-bit real" : "real expected");
        have_real = true;
      }
      std::fill_n(t.reals + tg.at(), n, rv);
    }
    repeat -= static_cast<std::int64_t>(n);
    tg.advance(n);
  }
}

void InStream::note_unfilled(std::size_t at, std::size_t count, std::string_view text) {
  if (count == 0) return;
  if (unfilled_count_ == 0) {
    unfilled_first_ = at;
    unfilled_line_ = line_;
    unfilled_len_ = std::min(text.size(), sizeof unfilled_text_);
    std::memcpy(unfilled_text_, text.data(), unfilled_len_);
  }
  unfilled_count_ += count;
}

bool InStream::read_free(std::initializer_list<Target> targets, bool end_aware) {
  if (!mark_checked_) skip_mark();
  left_len_ = 0;
  comma_len_ = 0;
  unfilled_count_ = 0;
  std::size_t variables = 0;
  for (const Target& t : targets) variables += t.count;
  TargetCursor tg(targets.begin(), targets.end());
  if (tg.done()) return true;
  null_len_ = 0;
  value_len_ = 0;
  bool taken = false;        // a variable was reached, by a value or a null
  bool after_value = false;  // a value ended and no comma has followed yet

  for (;;) {
    const Met met = next_token(after_value);
    if (met == Met::End) {
      if (end_aware && !taken) return false;
      reached_at_end_ = tg.reached();
      fail(Fault::EndOfFile, {});
    }
    value_line_ = line_;
    if (met == Met::Slash) {
      null_text_[0] = '/';
      null_len_ = 1;
      note_unfilled(tg.reached(), variables - tg.reached(), "/");
      skip_record();  // the slash ends the record's values as well
      return true;
    }
    taken = true;
    if (met == Met::Null) {  // the variable keeps its value
      null_text_[0] = ',';
      null_len_ = 1;
      note_unfilled(tg.reached(), 1, ",");
      tg.advance(1);
      if (tg.done()) break;
      continue;
    }
    Token tok = scan_token();
    const std::int64_t repeat = repeat_count(tok);
    null_len_ = 0;
    bool comma = false;
    if (tok.value == tok.end) {  // r* : nulls
      null_len_ = std::min(tok.star, sizeof null_text_);
      std::memcpy(null_text_, buf_.get() + tok.begin, null_len_);
      const std::size_t left = variables - tg.reached();
      note_unfilled(tg.reached(), repeat < 0 || static_cast<std::uint64_t>(repeat) > left ? left : static_cast<std::size_t>(repeat),
                    std::string_view(null_text_, null_len_));
      for (std::int64_t r = 0; r < repeat && !tg.done(); ++r) tg.advance(1);
    } else {
      const bool real = tg.target().kind == Target::Kind::Real;
      assign(tok, repeat, tg);
      // Proximities are the reals of a file; a comma right after one, with
      // a digit after it, is where a decimal comma shows.
      comma = real && comma_len_ == 0 && pos_ < end_ && buf_[pos_] == ',';
    }
    if (tg.done()) {
      // The value that took the last variable, as written, for messages;
      // kept before the look past a comma, which may move the buffer.
      value_len_ = std::min(tok.end - tok.begin, sizeof value_text_);
      std::memcpy(value_text_, buf_.get() + tok.begin, value_len_);
    }
    if (comma) note_decimal_comma(tok, !tg.done());
    if (tg.done()) break;
    after_value = true;
  }
  skip_rest_of_record();
  return true;
}

namespace {

constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The length of the digits after a decimal comma at the start of `s`, with
// an exponent after them if there is one ("419161", "5E-01"); 0 when `s`
// does not start that way or goes on with something else before its end or
// a separator.
std::size_t fraction_length(std::string_view s) {
  std::size_t n = 0;
  while (n < s.size() && is_digit(s[n])) ++n;
  if (n == 0) return 0;
  if (n < s.size() && (s[n] == 'E' || s[n] == 'e' || s[n] == 'D' || s[n] == 'd')) {
    std::size_t k = n + 1;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    const std::size_t digits = k;
    while (k < s.size() && is_digit(s[k])) ++k;
    if (k == digits) return 0;
    n = k;
  }
  return n == s.size() || is_sep(s[n]) || s[n] == '\r' ? n : 0;
}

}  // namespace

void InStream::note_decimal_comma(const Token& tok, bool second_read) {
  // Only a value written as digits alone: "2.5,3" is two values written
  // with a point and a comma between them, as a CSV file has them.
  const std::string_view value(buf_.get() + tok.value, tok.end - tok.value);
  std::size_t k = !value.empty() && (value[0] == '+' || value[0] == '-') ? 1 : 0;
  if (k == value.size() || value.size() > sizeof comma_text_ / 2) return;
  for (; k < value.size(); ++k)
    if (!is_digit(value[k])) return;
  char first[sizeof comma_text_ / 2];
  const std::size_t n = value.size();
  std::memcpy(first, value.data(), n);
  const std::int64_t line = line_;
  // The comma and what follows it, in the buffer together.
  const std::size_t want = sizeof comma_text_ - n;
  if (end_ - pos_ < want && !eof_) fill(pos_);
  const std::string_view after(buf_.get() + pos_ + 1, std::min(end_ - pos_ - 1, want - 1));
  const std::size_t m = fraction_length(after);
  if (m == 0) return;
  std::memcpy(comma_text_, first, n);
  comma_text_[n] = ',';
  std::memcpy(comma_text_ + n + 1, after.data(), m);
  comma_len_ = n + 1 + m;
  comma_at_ = n;
  comma_line_ = line;
  comma_second_read_ = second_read;
}

// The rest of the record after the last value is not read. When it holds
// more than blanks and commas before its end or a slash, what is there is
// noted as left over; the common record, ending right after its last value,
// costs one test.
void InStream::skip_rest_of_record() {
  for (;;) {
    if (pos_ == end_ && !fill(pos_)) break;
    const char c = buf_[pos_];
    if (c == '\n' || c == '/') break;
    if (separates_values(c) || c == '\r') {
      ++pos_;
      continue;
    }
    note_left_over();
    break;
  }
  skip_record();
}

void InStream::note_left_over() {
  std::size_t n = 0;
  while (n < sizeof left_text_ && (pos_ < end_ || fill(pos_)) && buf_[pos_] != '\n') left_text_[n++] = buf_[pos_++];
  while (n > 0 && (is_blank(left_text_[n - 1]) || left_text_[n - 1] == '\r')) --n;
  left_len_ = n;
}

}  // namespace record

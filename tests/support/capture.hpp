#pragma once
// For in-process tests of the routines that write records: a stream's
// records kept in memory while a capture lives, names of 8 characters, and
// expected records written as literals.

#include <initializer_list>
#include <string>
#include <string_view>

#include "record/units.hpp"

namespace testing_support {

inline record::Name name8(std::string_view s) {
  record::Name n;
  n.fill(' ');
  for (std::size_t k = 0; k < s.size() && k < n.size(); ++k) n[k] = s[k];
  return n;
}

// The records, each ended with CR LF.
inline std::string records(std::initializer_list<std::string_view> recs) {
  std::string out;
  for (std::string_view r : recs) (out += r) += "\r\n";
  return out;
}

// What the stream receives while the capture lives.
class Capture {
 public:
  explicit Capture(record::OutStream& stream) : stream_(stream) {
    stream_.flush();
    stream_.capture(&text_);
  }
  ~Capture() {
    stream_.flush();
    stream_.capture(nullptr);
  }
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;
  const std::string& get() {
    stream_.flush();
    return text_;
  }

 private:
  record::OutStream& stream_;
  std::string text_;
};

struct ElmCapture : Capture {
  ElmCapture() : Capture(record::units().elm) {}
};
struct MaeCapture : Capture {
  MaeCapture() : Capture(record::units().mae) {}
};

}  // namespace testing_support

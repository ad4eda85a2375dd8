#pragma once
// For in-process tests of the routines that write records: a stream's
// records kept in memory while a capture lives, names of 8 characters, and
// expected records written as literals.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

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

// A field repeated n times.
inline std::string times(int n, std::string_view field) {
  std::string s;
  for (int k = 0; k < n; ++k) s += field;
  return s;
}

// The records of a text, without their CR LF; a text that does not end in
// CR LF fails the test.
inline std::vector<std::string> split(const std::string& text) {
  std::vector<std::string> out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      ADD_FAILURE() << "text does not end in CR LF";
      break;
    }
    out.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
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
  explicit ElmCapture(record::OutStream& elm) : Capture(elm) {}
};
struct MaeCapture : Capture {
  explicit MaeCapture(record::OutStream& mae) : Capture(mae) {}
};

}  // namespace testing_support

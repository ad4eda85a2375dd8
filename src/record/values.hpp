#pragma once
// The value list of a formatted write: scalars and whole rows, taken by the
// layout's data items in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace record {

// The lengths of the fixed texts: a name of the name tables, the job title,
// and a file name or job name as typed (the rest of a longer one is ignored).
inline constexpr std::size_t kNameLength = 8;
inline constexpr std::size_t kTitleLength = 50;
inline constexpr std::size_t kFileNameLength = 50;

// Where the buffer of a record stream starts: room for a small job's whole
// file; it grows from there as far as the file needs.
inline constexpr std::size_t kFirstBuffer = std::size_t{1} << 14;

// A name of the name tables: blank-filled.
using Name = std::array<char, kNameLength>;

struct Value {
  enum class Kind : std::uint8_t { Int, Real, Text, Ints, Reals, Names };

  Kind kind;
  std::uint32_t text_len = 0;
  std::size_t count = 1;
  union {
    std::int64_t i;
    double r;
    const std::int32_t* ints;
    const double* reals;
    const char* text;
    const Name* names;
  };

  Value(std::int64_t v) : kind(Kind::Int), i(v) {}
  Value(std::int32_t v) : kind(Kind::Int), i(v) {}
  Value(double v) : kind(Kind::Real), r(v) {}
  Value(std::string_view v) : kind(Kind::Text), text_len(static_cast<std::uint32_t>(v.size())), text(v.data()) {}
  Value(const Name& v) : kind(Kind::Text), text_len(kNameLength), text(v.data()) {}
  Value(char v) = delete;  // a one-letter text is a string_view of length 1
  Value(std::span<const std::int32_t> v) : kind(Kind::Ints), count(v.size()), ints(v.data()) {}
  Value(std::span<std::int32_t> v) : Value(std::span<const std::int32_t>(v)) {}
  Value(std::span<const double> v) : kind(Kind::Reals), count(v.size()), reals(v.data()) {}
  Value(std::span<double> v) : Value(std::span<const double>(v)) {}
  Value(std::span<const Name> v) : kind(Kind::Names), text_len(kNameLength), count(v.size()), names(v.data()) {}
  Value(std::span<Name> v) : Value(std::span<const Name>(v)) {}
};

}  // namespace record

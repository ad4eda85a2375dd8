#pragma once
// The buffer of a record stream, which starts at kFirstBuffer bytes and
// doubles, up to the stream's size, as the file needs.

#include <cstddef>
#include <memory>

namespace record {

// Doubles `buf`, of `size` bytes, up to `cap` bytes, keeping its first
// `keep` bytes; false when it is already `cap` bytes.
bool grow_buffer(std::unique_ptr<char[]>& buf, std::size_t& size, std::size_t cap, std::size_t keep);

}  // namespace record

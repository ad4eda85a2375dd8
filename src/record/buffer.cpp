/*
 * Swaps a buffer for a larger copy, so pointers into the old block go stale.
 */
#include "record/buffer.hpp"

#include <algorithm>
#include <cstring>

namespace record {

bool grow_buffer(std::unique_ptr<char[]>& buf, std::size_t& size, std::size_t cap, std::size_t keep) {
  if (size >= cap) return false;
  // Size 48 under a cap of 64 gives 64, not 96.
  const std::size_t grown = std::min(cap, 2 * size);
  std::unique_ptr<char[]> larger(new char[grown]);
  std::memcpy(larger.get(), buf.get(), keep);
  buf = std::move(larger);
  size = grown;
  return true;
}

}  // namespace record

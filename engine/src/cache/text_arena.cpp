#include "cache/text_arena.hpp"

namespace tervalo::engine::cache {

namespace {

// Large enough that the blocks are few, small enough that the unused end of the last one does
// not count against a small cache.
constexpr std::size_t block_size = 256 * 1024;

}  // namespace

char* TextArena::allocate(std::size_t size) {
  used_ += size;
  if (size > left_) {
    // A text larger than a quarter block gets a block of its own, so the current block's rest
    // is not thrown away for it.
    if (size > block_size / 4) {
      blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
      return blocks_.back().get();
    }
    blocks_.push_back(std::make_unique_for_overwrite<char[]>(block_size));
    cursor_ = blocks_.back().get();
    left_ = block_size;
  }
  char* at = cursor_;
  cursor_ += size;
  left_ -= size;
  return at;
}

}  // namespace tervalo::engine::cache

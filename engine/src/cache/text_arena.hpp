#pragma once
// Bytes for many small texts, handed out back to back from large blocks that never move, so a
// desktop-sized cache costs a few hundred allocations instead of millions and a text's address
// stays valid until the arena is dropped.
#include <cstddef>
#include <memory>
#include <vector>

namespace tervalo::engine::cache {

class TextArena {
 public:
  // Room for size bytes, valid as long as the arena.
  char* allocate(std::size_t size);
  // Bytes handed out so far.
  std::size_t used() const { return used_; }

 private:
  std::vector<std::unique_ptr<char[]>> blocks_;
  char* cursor_ = nullptr;
  std::size_t left_ = 0;
  std::size_t used_ = 0;
};

}  // namespace tervalo::engine::cache

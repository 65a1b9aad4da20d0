/*
 * Stores each distinct text once and returns its address, which rehashing never moves.
 */
#include "cache/text_pool.hpp"

namespace tervalo::engine::cache {

const std::string* TextPool::intern(std::string_view text) {
  if (const auto found = texts_.find(text); found != texts_.end()) return &*found;
  return &*texts_.emplace(text).first;
}

}  // namespace tervalo::engine::cache

/*
 * Keeps the one optional cache store and its dirty flag in a function-local static, so every
 * engine call sees the same store. Replacing or clearing the store always resets the flag to
 * clean.
 */
#include "cache/cache_slot.hpp"

namespace tervalo::engine::cache {

namespace {

struct Slot {
  std::optional<CacheStore> store;
  bool dirty = false;
};

Slot& slot() {
  static Slot the_slot;
  return the_slot;
}

}  // namespace

CacheStore* current_store() {
  return slot().store ? &*slot().store : nullptr;
}

void replace_store(CacheStore store) {
  slot().store = std::move(store);
  slot().dirty = false;
}

void clear_slot() {
  slot().store.reset();
  slot().dirty = false;
}

bool is_dirty() {
  return slot().store && slot().dirty;
}

void mark_dirty() {
  if (slot().store) slot().dirty = true;
}

void mark_clean() {
  slot().dirty = false;
}

}  // namespace tervalo::engine::cache

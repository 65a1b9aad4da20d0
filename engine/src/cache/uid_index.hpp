#pragma once
// Finds a folder's entry by its key without scanning the folder: an open-addressing table of
// entry positions (linear probing, at most half full). The keys themselves stay with the
// entries; the table asks for them through key_of(position).
#include <cstdint>
#include <string_view>
#include <vector>

namespace tervalo::engine::cache {

class UidIndex {
 public:
  static constexpr std::uint32_t none = UINT32_MAX;

  template <class KeyOf>
  std::uint32_t find(std::string_view key, KeyOf key_of) const {
    if (slots_.empty()) return none;
    for (std::size_t at = home(key);; at = next(at)) {
      const std::uint32_t held = slots_[at];
      if (held == empty) return none;
      if (key_of(held) == key) return held;
    }
  }

  // Adds a position whose key is not in the table yet.
  template <class KeyOf>
  void insert(std::uint32_t position, KeyOf key_of) {
    if ((count_ + 1) * 2 > slots_.size()) grow(key_of);
    place(position, key_of(position));
    ++count_;
  }

  // Removes the position held for key, if any, keeping every other key reachable.
  template <class KeyOf>
  void erase(std::string_view key, KeyOf key_of) {
    if (slots_.empty()) return;
    std::size_t hole = home(key);
    for (;; hole = next(hole)) {
      if (slots_[hole] == empty) return;
      if (key_of(slots_[hole]) == key) break;
    }
    slots_[hole] = empty;
    --count_;
    // Moves back each following key whose probe passes the hole, so no probe stops early.
    for (std::size_t at = next(hole); slots_[at] != empty; at = next(at)) {
      const std::size_t wanted = home(key_of(slots_[at]));
      const bool passes_hole =
          hole <= at ? (wanted <= hole || wanted > at) : (wanted <= hole && wanted > at);
      if (passes_hole) {
        slots_[hole] = slots_[at];
        slots_[at] = empty;
        hole = at;
      }
    }
  }

  void clear() {
    slots_.clear();
    count_ = 0;
  }

 private:
  static constexpr std::uint32_t empty = UINT32_MAX;

  std::size_t home(std::string_view key) const;
  std::size_t next(std::size_t at) const { return (at + 1) & (slots_.size() - 1); }

  void place(std::uint32_t position, std::string_view key) {
    std::size_t at = home(key);
    while (slots_[at] != empty) at = next(at);
    slots_[at] = position;
  }

  template <class KeyOf>
  void grow(KeyOf key_of) {
    std::vector<std::uint32_t> old = std::move(slots_);
    slots_.assign(old.empty() ? 16 : old.size() * 2, empty);
    for (const std::uint32_t held : old) {
      if (held != empty) place(held, key_of(held));
    }
  }

  std::vector<std::uint32_t> slots_;
  std::size_t count_ = 0;
};

}  // namespace tervalo::engine::cache

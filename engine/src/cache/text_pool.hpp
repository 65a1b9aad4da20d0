#pragma once
// One copy of each text that many entries repeat (their folder, user, priority and colour), so
// that an entry holds a pointer instead of its own copy.
#include <string>
#include <string_view>
#include <unordered_set>

namespace tervalo::engine::cache {

class TextPool {
 public:
  // The pooled copy of text; valid as long as the pool.
  const std::string* intern(std::string_view text);

 private:
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>()(text);
    }
  };
  std::unordered_set<std::string, Hash, std::equal_to<>> texts_;
};

}  // namespace tervalo::engine::cache

#include "cache/uid_index.hpp"

namespace tervalo::engine::cache {

std::size_t UidIndex::home(std::string_view key) const {
  // FNV-1a: UIDs are short decimal texts, for which it spreads well enough and costs little.
  std::uint32_t hash = 2166136261u;
  for (const char c : key) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash & (slots_.size() - 1);
}

}  // namespace tervalo::engine::cache

/*
 * Hashes a label's JSON literal to one of 32 bits and ORs those bits over a list.
 */
#include "cache/label_list.hpp"

namespace tervalo::engine::cache {

std::uint32_t label_bit(std::string_view literal) {
  std::uint32_t hash = 2166136261u;
  for (const char c : literal) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // Folds the high bits in and keeps five low bits; distinct labels can share a bit, so a set bit
  // only means a label may be present.
  return 1u << ((hash ^ (hash >> 15)) & 31);
}

std::uint32_t label_bits(std::string_view list) {
  std::uint32_t bits = 0;
  for_each_literal(list, [&](std::string_view literal) { bits |= label_bit(literal); });
  return bits;
}

}  // namespace tervalo::engine::cache

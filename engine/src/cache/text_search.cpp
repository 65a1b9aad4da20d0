/*
 * Matches a lower-cased query against text, treating ASCII capitals as small letters. The
 * constructor marks which query bytes are letters. found_in screens eight start positions per step
 * by their first and last bytes, and matches_at confirms each surviving position byte by byte.
 */
#include "cache/text_search.hpp"

#include <bit>
#include <cstring>

namespace tervalo::engine::cache {

namespace {

constexpr std::uint64_t ones = 0x0101010101010101ull;
constexpr std::uint64_t high_bits = 0x8080808080808080ull;

std::uint64_t load8(const unsigned char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

// A high bit in each byte of word that is zero, and in no other byte.
std::uint64_t zero_bytes(std::uint64_t word) {
  // Adding 0x7f to each byte's low seven bits sets its high bit unless those bits are all zero.
  // OR-ing in word catches bytes whose own high bit is set, so only zero bytes keep a clear high
  // bit for the final inversion.
  const std::uint64_t low = (word & ~high_bits) + ~high_bits;
  return ~(low | word | ~high_bits);
}

}  // namespace

FoldedQuery::FoldedQuery(std::string_view query) : query_(query), fold_(query.size(), '\0') {
  for (std::size_t i = 0; i < query.size(); ++i) {
    // Only bytes a to z get 0x20: OR-ing it turns 'A' (0x41) into 'a' (0x61), and only 0x41 or
    // 0x61 can then equal 'a'.
    if (query[i] >= 'a' && query[i] <= 'z') fold_[i] = 0x20;
  }
}

bool FoldedQuery::matches_at(const unsigned char* at) const {
  for (std::size_t i = 0; i < query_.size(); ++i) {
    if ((at[i] | static_cast<unsigned char>(fold_[i])) != static_cast<unsigned char>(query_[i]))
      return false;
  }
  return true;
}

bool FoldedQuery::found_in(std::string_view text) const {
  const std::size_t length = query_.size();
  if (length == 0) return true;
  if (text.size() < length) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t last_start = text.size() - length;
  const std::uint64_t first = ones * static_cast<unsigned char>(query_.front());
  const std::uint64_t first_fold = ones * static_cast<unsigned char>(fold_.front());
  const std::uint64_t final = ones * static_cast<unsigned char>(query_.back());
  const std::uint64_t final_fold = ones * static_cast<unsigned char>(fold_.back());
  std::size_t start = 0;
  // Eight starting positions at once: those whose first and last bytes match are checked whole.
  for (; start + 8 <= last_start + 1; start += 8) {
    const std::uint64_t heads = (load8(data + start) | first_fold) ^ first;
    const std::uint64_t tails = (load8(data + start + length - 1) | final_fold) ^ final;
    std::uint64_t candidates = zero_bytes(heads | tails);
    while (candidates != 0) {
      // Each candidate's high bit lies in its own byte, so bit 23 gives offset 2. Clearing the
      // lowest set bit then moves on to the next candidate.
      const std::size_t offset = static_cast<std::size_t>(std::countr_zero(candidates)) / 8;
      if (matches_at(data + start + offset)) return true;
      candidates &= candidates - 1;
    }
  }
  // Checks the last fewer than eight starts, e.g. starts 8 and 9 for a text of 12 bytes and a
  // query of 3.
  for (; start <= last_start; ++start) {
    if (matches_at(data + start)) return true;
  }
  return false;
}

}  // namespace tervalo::engine::cache

/*
 * Converts between bytes and unpadded base32 text with a bit accumulator. Encoding shifts bytes in
 * eight bits at a time and takes characters out five bits at a time; decoding does the reverse.
 */
#include "processors/totp/base32.hpp"

namespace tervalo::engine {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";

}  // namespace

std::string encode_base32(std::span<const std::uint8_t> bytes) {
  std::string text;
  // ceil(n*8/5) characters: 10 bytes are 80 bits, 16 characters.
  text.reserve((bytes.size() * 8 + 4) / 5);
  std::uint32_t bits = 0;
  int pending = 0;
  for (std::uint8_t byte : bytes) {
    // Older bits pushed past the top are masked off by & 0x1f. At most 12 bits are pending here,
    // so none that are still needed are lost.
    bits = (bits << 8) | byte;
    pending += 8;
    while (pending >= 5) {
      pending -= 5;
      text.push_back(alphabet[(bits >> pending) & 0x1f]);
    }
  }
  // Leftover bits fill the top of a last character: one byte leaves 3 bits, which are shifted left
  // by 2.
  if (pending > 0) text.push_back(alphabet[(bits << (5 - pending)) & 0x1f]);
  return text;
}

std::optional<std::vector<std::uint8_t>> decode_base32(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() * 5 / 8);
  std::uint32_t bits = 0;
  int pending = 0;
  for (char c : text) {
    const std::size_t value = alphabet.find(c);
    // Lower-case letters and "=" are rejected here, so hotpCode normalises the secret first.
    if (value == std::string_view::npos) return std::nullopt;
    bits = (bits << 5) | static_cast<std::uint32_t>(value);
    pending += 5;
    if (pending >= 8) {
      pending -= 8;
      // The cast keeps the eight newest bits. Sixteen characters give exactly ten bytes.
      bytes.push_back(static_cast<std::uint8_t>(bits >> pending));
    }
  }
  return bytes;
}

}  // namespace tervalo::engine

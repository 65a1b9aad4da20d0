#pragma once
// Base32 (RFC 4648) with the alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567", without padding:
// the form of second-factor secrets.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::engine {

// Five bits per character, most significant first; a last group of fewer than five bits is
// filled with zeros. No "=" padding is written.
std::string encode_base32(std::span<const std::uint8_t> bytes);

// The bytes of text written in the alphabet (capitals only, no padding); bits left over at the
// end, fewer than eight, are dropped. nullopt for any character outside the alphabet.
std::optional<std::vector<std::uint8_t>> decode_base32(std::string_view text);

}  // namespace tervalo::engine

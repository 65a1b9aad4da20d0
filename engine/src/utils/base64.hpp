#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace tervalo::engine {

// Decodes standard-alphabet base64 (RFC 4648) the lenient way servers' answers need: line
// breaks, carriage returns, blanks and "=" anywhere are dropped first; a final group of three
// characters gives two bytes, of two one byte, of one nothing. nullopt on any other character.
std::optional<std::string> decode_base64_lenient(std::string_view text);

}  // namespace tervalo::engine

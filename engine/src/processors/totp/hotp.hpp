#pragma once
// HMAC-based one-time codes (RFC 4226) over a base32 secret, the core of the time-based codes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tervalo::engine {

// The six-digit code (leading zeros kept) for the counter. The secret is read forgivingly as
// people type it: blanks around it, small letters and "=" padding do not matter. nullopt when
// it still has a character outside the base32 alphabet.
std::optional<std::string> hotpCode(std::string_view secret, std::uint64_t counter);

}  // namespace tervalo::engine

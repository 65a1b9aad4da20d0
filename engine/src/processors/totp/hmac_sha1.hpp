#pragma once
// HMAC (RFC 2104) over SHA-1, as the one-time codes need it.
#include <cstdint>
#include <span>

#include "processors/totp/sha1.hpp"

namespace tervalo::engine {

// A key longer than the 64-byte block is hashed first; a shorter one is padded with zeros.
Sha1Digest hmac_sha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message);

}  // namespace tervalo::engine

/*
 * Computes HMAC-SHA1 with the streaming Sha1. The key is brought to one 64-byte block, which is
 * hashed with the inner pad and the message, and then with the outer pad and the inner digest.
 */
#include "processors/totp/hmac_sha1.hpp"

#include <algorithm>
#include <array>

namespace tervalo::engine {

Sha1Digest hmac_sha1(std::span<const std::uint8_t> key, std::span<const std::uint8_t> message) {
  constexpr std::size_t block_size = 64;
  std::array<std::uint8_t, block_size> block_key{};
  // A key over 64 bytes is replaced by its 20-byte digest. The rest of block_key stays zero from
  // its initialiser, as it does for a short key.
  if (key.size() > block_size) {
    const Sha1Digest hashed = sha1(key);
    std::copy(hashed.begin(), hashed.end(), block_key.begin());
  } else {
    std::copy(key.begin(), key.end(), block_key.begin());
  }

  std::array<std::uint8_t, block_size> pad{};
  for (std::size_t i = 0; i < block_size; ++i) pad[i] = block_key[i] ^ 0x36;
  Sha1 inner;
  inner.update(pad);
  inner.update(message);
  const Sha1Digest inner_digest = inner.finish();

  // pad is reused: the outer pad is computed again from block_key, not from the inner pad.
  for (std::size_t i = 0; i < block_size; ++i) pad[i] = block_key[i] ^ 0x5c;
  Sha1 outer;
  outer.update(pad);
  outer.update(inner_digest);
  return outer.finish();
}

}  // namespace tervalo::engine

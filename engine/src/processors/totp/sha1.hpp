#pragma once
// SHA-1 (FIPS 180-4). Only the one-time codes use it, through HMAC; nothing here is meant for
// signatures or integrity checks.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tervalo::engine {

using Sha1Digest = std::array<std::uint8_t, 20>;

// Incremental hashing, so HMAC can hash its padded key and the message without joining them.
class Sha1 {
 public:
  Sha1();
  void update(std::span<const std::uint8_t> bytes);
  // The digest of everything given so far; the object is spent afterwards.
  Sha1Digest finish();

 private:
  void compress_block();

  std::array<std::uint32_t, 5> state_;
  std::array<std::uint8_t, 64> block_{};
  std::size_t block_fill_ = 0;
  std::uint64_t total_bytes_ = 0;
};

Sha1Digest sha1(std::span<const std::uint8_t> bytes);

}  // namespace tervalo::engine

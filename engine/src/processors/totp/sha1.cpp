/*
 * Implements SHA-1 incrementally. update collects bytes into a 64-byte block and compresses each
 * full block into the five-word state. finish pads the tail, compresses the last one or two blocks
 * and writes the state out big-endian. Any number of updates may come before one finish; sha1
 * wraps this sequence for a single buffer.
 */
#include "processors/totp/sha1.hpp"

#include <bit>

namespace tervalo::engine {

Sha1::Sha1() : state_{0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0} {}

void Sha1::update(std::span<const std::uint8_t> bytes) {
  // Counted in bytes and turned into bits only in finish.
  total_bytes_ += bytes.size();
  for (std::uint8_t byte : bytes) {
    // block_fill_ is below 64 here, because it is reset as soon as it reaches 64.
    block_[block_fill_++] = byte;
    if (block_fill_ == block_.size()) {
      compress_block();
      block_fill_ = 0;
    }
  }
}

Sha1Digest Sha1::finish() {
  const std::uint64_t total_bits = total_bytes_ * 8;
  // The message is followed by a 1 bit, zeros up to 56 bytes into a block, and its length in
  // bits as a big-endian 64-bit number.
  block_[block_fill_++] = 0x80;
  // Past 56 there is no room for the 8-byte length. With 60 bytes buffered, the 0x80 makes 61, so
  // this block is zero-filled and compressed, and the length goes into a second block that is
  // otherwise zero.
  if (block_fill_ > 56) {
    while (block_fill_ < block_.size()) block_[block_fill_++] = 0;
    compress_block();
    block_fill_ = 0;
  }
  while (block_fill_ < 56) block_[block_fill_++] = 0;
  // Writes bytes 56 to 63, most significant first, which leaves block_fill_ at 64.
  for (int i = 7; i >= 0; --i)
    block_[block_fill_++] = static_cast<std::uint8_t>(total_bits >> (8 * i));
  compress_block();

  Sha1Digest digest{};
  for (std::size_t i = 0; i < state_.size(); ++i) {
    for (std::size_t j = 0; j < 4; ++j) {
      // Each state word gives four bytes, most significant first.
      digest[4 * i + j] = static_cast<std::uint8_t>(state_[i] >> (24 - 8 * j));
    }
  }
  return digest;
}

void Sha1::compress_block() {
  std::array<std::uint32_t, 80> w{};
  // The block's 16 big-endian words come first; the loop below derives 64 more by rotate-by-one
  // expansion.
  for (std::size_t t = 0; t < 16; ++t) {
    w[t] = std::uint32_t{block_[4 * t]} << 24 | std::uint32_t{block_[4 * t + 1]} << 16 |
           std::uint32_t{block_[4 * t + 2]} << 8 | std::uint32_t{block_[4 * t + 3]};
  }
  for (std::size_t t = 16; t < 80; ++t) {
    w[t] = std::rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);
  }
  auto [a, b, c, d, e] = state_;
  for (std::size_t t = 0; t < 80; ++t) {
    std::uint32_t f = 0;
    std::uint32_t k = 0;
    // Four rounds of 20 steps, each with its own function and constant. The third round uses the
    // majority function.
    if (t < 20) {
      f = (b & c) | (~b & d);
      k = 0x5A827999;
    } else if (t < 40) {
      f = b ^ c ^ d;
      k = 0x6ED9EBA1;
    } else if (t < 60) {
      f = (b & c) | (b & d) | (c & d);
      k = 0x8F1BBCDC;
    } else {
      f = b ^ c ^ d;
      k = 0xCA62C1D6;
    }
    const std::uint32_t next = std::rotl(a, 5) + f + e + k + w[t];
    e = d;
    d = c;
    c = std::rotl(b, 30);
    b = a;
    a = next;
  }
  // Adding into the state chains this block to the next one.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
  state_[4] += e;
}

Sha1Digest sha1(std::span<const std::uint8_t> bytes) {
  Sha1 hash;
  hash.update(bytes);
  return hash.finish();
}

}  // namespace tervalo::engine

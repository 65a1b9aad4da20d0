/*
 * Produces six-digit HOTP codes. The secret is trimmed, upper-cased, stripped of "=" and decoded
 * from base32 into the HMAC key. The counter's eight big-endian bytes are then signed with
 * hmac_sha1. The digest is truncated to a 31-bit number and reduced to six digits.
 */
#include "processors/totp/hotp.hpp"

#include <array>
#include <string>

#include "processors/totp/base32.hpp"
#include "processors/totp/hmac_sha1.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine {

namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string normalised_secret(std::string_view secret) {
  while (!secret.empty() && is_blank(secret.front())) secret.remove_prefix(1);
  while (!secret.empty() && is_blank(secret.back())) secret.remove_suffix(1);
  std::string upper = to_upper_case(secret);
  // Every "=" is removed, not just trailing ones. Blanks inside the secret are kept and make
  // decoding fail.
  std::erase(upper, '=');
  return upper;
}

}  // namespace

std::optional<std::string> hotpCode(std::string_view secret, std::uint64_t counter) {
  const auto key = decode_base32(normalised_secret(secret));
  if (!key) return std::nullopt;

  std::array<std::uint8_t, 8> message{};
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Big-endian: i = 0 takes bits 56 to 63 and i = 7 the lowest byte, so counter 1 gives seven
    // zero bytes and then 1.
    message[i] = static_cast<std::uint8_t>(counter >> (56 - 8 * i));
  }
  const Sha1Digest mac = hmac_sha1(*key, message);

  // Dynamic truncation: the last byte's low four bits choose where four bytes are read.
  const std::size_t offset = mac.back() & 0x0f;
  // offset is at most 15, so offset + 3 is at most 18 and stays inside the 20-byte digest. Masking
  // the first byte with 0x7f keeps value within 31 bits.
  const std::uint32_t value = (std::uint32_t{mac[offset]} & 0x7f) << 24 |
                              std::uint32_t{mac[offset + 1]} << 16 |
                              std::uint32_t{mac[offset + 2]} << 8 | std::uint32_t{mac[offset + 3]};
  std::string code(6, '0');
  // Digits are written from the right: value 1234 gives "001234".
  std::uint32_t rest = value % 1000000;
  for (auto digit = code.rbegin(); digit != code.rend(); ++digit, rest /= 10) {
    *digit = static_cast<char>('0' + rest % 10);
  }
  return code;
}

}  // namespace tervalo::engine

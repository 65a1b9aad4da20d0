// The pieces under the second-factor codes: SHA-1, HMAC-SHA1 (checked against OpenSSL),
// base32 and HOTP, plus secrets drawn from the real host generator.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "processors/totp/base32.hpp"
#include "processors/totp/hmac_sha1.hpp"
#include "processors/totp/hotp.hpp"
#include "processors/totp/sha1.hpp"
#include "processors/totp/totp.hpp"
#include "utils/host.hpp"

namespace tervalo::engine {
namespace {

// Views the string's bytes without copying, so the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Lower-case hex, two digits per byte with the high nibble first. For example, 0x0b gives "0b".
std::string hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  for (std::uint8_t byte : bytes) {
    text += digits[byte >> 4];
    text += digits[byte & 0x0f];
  }
  return text;
}

TEST(Sha1, GivesThePublishedDigests) {
  // Even empty input is hashed as one padded block.
  EXPECT_EQ(hex(sha1(bytes_of(""))), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(hex(sha1(bytes_of("abc"))), "a9993e364706816aba3e25717850c26c9cd0d89d");
  // 56 bytes: the length no longer fits the first block, so padding takes a second one.
  EXPECT_EQ(hex(sha1(bytes_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"))),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  // A million bytes is 15625 full 64-byte blocks plus a padding block, which exercises long runs
  // of the compression loop.
  EXPECT_EQ(hex(sha1(bytes_of(std::string(1000000, 'a')))),
            "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Sha1, HashesPiecesAsTheWhole) {
  const std::string text(200, 'x');
  // Splits the text into two updates at the block edges (63, 64, 65, 128), at the padding edge
  // (55, 56) and at the ends (0, 200). The streaming hash must carry partial blocks between
  // updates.
  for (std::size_t cut : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 128u, 200u}) {
    Sha1 hash;
    hash.update(bytes_of(std::string_view(text).substr(0, cut)));
    hash.update(bytes_of(std::string_view(text).substr(cut)));
    EXPECT_EQ(hash.finish(), sha1(bytes_of(text))) << "cut at " << cut;
  }
}

TEST(HmacSha1, GivesTheRfc2202Digests) {
  EXPECT_EQ(hex(hmac_sha1(bytes_of(std::string(20, '\x0b')), bytes_of("Hi There"))),
            "b617318655057264e28bc0b6fb378c8ef146be00");
  EXPECT_EQ(hex(hmac_sha1(bytes_of("Jefe"), bytes_of("what do ya want for nothing?"))),
            "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79");
  // A key longer than the block is hashed first.
  EXPECT_EQ(hex(hmac_sha1(bytes_of(std::string(80, '\xaa')),
                          bytes_of("Test Using Larger Than Block-Size Key - Hash Key First"))),
            "aa4ae5e15272d00e95705637ce8a3b55ed402112");
}

TEST(HmacSha1, AgreesWithOpenSsl) {
  // A fixed seed, so any failing key and message can be reproduced.
  std::mt19937 generator(20240229);
  std::uniform_int_distribution<int> byte(0, 255);
  // Keys around the 64-byte block: those up to 64 are padded, longer ones are hashed first. With
  // the padded key block in front, messages of 55/56 and 119/120 put the inner hash's length at
  // its padding edge.
  for (std::size_t key_size : {0u, 1u, 10u, 20u, 63u, 64u, 65u, 100u, 200u}) {
    for (std::size_t message_size : {0u, 8u, 55u, 56u, 64u, 119u, 120u, 1000u}) {
      std::vector<std::uint8_t> key(key_size);
      std::vector<std::uint8_t> message(message_size);
      for (auto& b : key) b = static_cast<std::uint8_t>(byte(generator));
      for (auto& b : message) b = static_cast<std::uint8_t>(byte(generator));

      std::uint8_t expected[EVP_MAX_MD_SIZE];
      unsigned expected_size = 0;
      // OpenSSL refuses a null key pointer even for the empty key.
      static constexpr std::uint8_t no_key[1] = {};
      // no_key is used only for the empty key, with a size of 0.
      const std::uint8_t* key_bytes = key.empty() ? no_key : key.data();
      ASSERT_NE(HMAC(EVP_sha1(), key_bytes, static_cast<int>(key.size()), message.data(),
                     message.size(), expected, &expected_size),
                nullptr);
      // A SHA-1 digest is always 20 bytes.
      ASSERT_EQ(expected_size, 20u);
      EXPECT_EQ(hex(hmac_sha1(key, message)), hex({expected, expected_size}))
          << "key " << key_size << " bytes, message " << message_size << " bytes";
    }
  }
}

TEST(Base32, EncodesAndDecodesTheRfc4648Vectors) {
  // The vectors carry no "=" padding: encode writes none, and decode is given none. For example,
  // "f" encodes as "MY".
  const std::pair<std::string_view, std::string_view> vectors[] = {
      {"", ""},
      {"f", "MY"},
      {"fo", "MZXQ"},
      {"foo", "MZXW6"},
      {"foob", "MZXW6YQ"},
      {"fooba", "MZXW6YTB"},
      {"foobar", "MZXW6YTBOI"},
  };
  for (const auto& [text, encoded] : vectors) {
    EXPECT_EQ(encode_base32(bytes_of(text)), encoded);
    const auto decoded = decode_base32(encoded);
    ASSERT_TRUE(decoded.has_value()) << encoded;
    EXPECT_EQ(std::string(decoded->begin(), decoded->end()), text);
  }
}

TEST(Base32, RefusesCharactersOutsideTheAlphabet) {
  using namespace std::string_view_literals;
  for (std::string_view text :
       {"MZXW6="sv, "mzxw6"sv, "MZX W6"sv, "MZXW1"sv, "MZXW8"sv, "MZ\0X"sv}) {
    EXPECT_FALSE(decode_base32(text).has_value()) << text;
  }
}

TEST(Hotp, GivesTheRfc4226Codes) {
  // The secret "12345678901234567890" in base32.
  constexpr std::string_view secret = "GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ";
  const char* codes[] = {"755224", "287082", "359152", "969429", "338314",
                         "254676", "287922", "162583", "399871", "520489"};
  for (std::uint64_t counter = 0; counter < 10; ++counter) {
    // Counters 0 to 9 must give exactly the ten listed six-digit codes.
    EXPECT_EQ(hotpCode(secret, counter), codes[counter]) << "counter " << counter;
  }
  // Every byte of the counter reaches the MAC, the high ones included.
  EXPECT_EQ(hotpCode(secret, UINT64_MAX), "094451");
}

TEST(Hotp, GivesNoCodeForAnUnreadableSecret) {
  // A space or the digit 1 makes the secret undecodable, and hotpCode answers nullopt rather than
  // a code.
  EXPECT_EQ(hotpCode("GEZD GNBV", 1), std::nullopt);
  EXPECT_EQ(hotpCode("GEZD1", 1), std::nullopt);
}

TEST(TotpSecret, IsSixteenBase32CharactersFromTheHostsGenerator) {
  // Uses the real host generator, not a replaced one. Sixteen base32 characters carry 80 bits, so
  // two equal draws should not happen.
  const std::string first = generateTotpSecret();
  const std::string second = generateTotpSecret();
  EXPECT_EQ(first.size(), 16u);
  EXPECT_EQ(first.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZ234567"), std::string::npos);
  EXPECT_NE(first, second);
  // A new secret verifies its own current code.
  const auto step = static_cast<std::uint64_t>(host::now_ms() / 30000);
  const auto code = hotpCode(first, step);
  ASSERT_TRUE(code.has_value());
  EXPECT_TRUE(verifyTotpCode(first, *code, 1));
}

TEST(TotpCode, MatchesNothingWhenTheHostClockIsUnusable) {
  // Reads out the current functions and replaces only the clock, with NaN.
  host::HostFunctions saved = host::replace_host_functions({});
  host::HostFunctions broken = saved;
  broken.now_ms = [] { return std::nan(""); };
  host::replace_host_functions(broken);
  // "755224" is this secret's code for counter 0 in the Hotp test above. The NaN clock must not
  // lead to any match.
  const bool matched = verifyTotpCode("GEZDGNBVGY3TQOJQGEZDGNBVGY3TQOJQ", "755224", 5);
  // Restored before the check, so the real clock comes back even when the check fails.
  host::replace_host_functions(std::move(saved));
  EXPECT_FALSE(matched);
}

}  // namespace
}  // namespace tervalo::engine

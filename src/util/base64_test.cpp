/*
 * Checks base64 round trips for known texts and for prefixes of all byte values. Also checks that
 * each malformed text yields the exact message of the first fault the decoder finds.
 */
#include "util/base64.hpp"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

struct EncodingCase {
  std::string bytes;
  std::string text;
};

// gtest finds this PrintTo by argument lookup and shows a failing case by its text.
void PrintTo(const EncodingCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text);
}

class Base64Encoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(Base64Encoding, EncodesWithPaddingAndDecodesBack) {
  EXPECT_EQ(base64_encode(GetParam().bytes), GetParam().text);
  EXPECT_EQ(base64_decode(GetParam().text), GetParam().bytes);
}

// "A" is 0x41, bits 01000001: the first six, 010000, give Q, and the last two padded with zeros,
// 010000, give Q again, hence "QQ==".
INSTANTIATE_TEST_SUITE_P(Texts, Base64Encoding,
                         ::testing::Values(EncodingCase{"", ""}, EncodingCase{"f", "Zg=="},
                                           EncodingCase{"fo", "Zm8="}, EncodingCase{"foo", "Zm9v"},
                                           EncodingCase{"foobar", "Zm9vYmFy"},
                                           EncodingCase{std::string("\x00\xFF\xFE", 3), "AP/+"},
                                           EncodingCase{"A", "QQ=="}));

TEST(Base64, EveryByteValueSurvivesTheRoundTrip) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  // Steps of 37 give lengths 0, 37, 74, 111, 148, 185 and 222, which cover the remainders 0, 1 and
  // 2 after division by three.
  for (std::size_t length = 0; length <= all.size(); length += 37) {
    const std::string bytes = all.substr(0, length);
    EXPECT_EQ(base64_decode(base64_encode(bytes)), bytes) << length;
  }
}

struct DecodeFault {
  std::string text;
  std::string error;
};

void PrintTo(const DecodeFault& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.text);
}

class Base64DecodeFaults : public ::testing::TestWithParam<DecodeFault> {};

TEST_P(Base64DecodeFaults, AnswerTheFirstFaultFound) {
  const auto decoded = base64_decode(GetParam().text);
  // ASSERT ends the case here, so error() is never read from a successful result.
  ASSERT_FALSE(decoded.has_value()) << GetParam().text;
  EXPECT_EQ(decoded.error(), GetParam().error);
}

// In "QR==", R is 010001, and after the first byte the bits 0001 are left over, not zero. In
// "QQ==QQ==" the "=" at offset 2 is outside the last group. In "QUJD==" the last group starts at
// 4, a first place. "QQ" has valid symbols but a length that is not a multiple of four.
INSTANTIATE_TEST_SUITE_P(
    Texts, Base64DecodeFaults,
    ::testing::Values(
        // Trailing bits that carry no data must be zero: "QR==" would also mean "A".
        DecodeFault{"QR==", "Invalid last symbol 82, offset 1."},
        DecodeFault{"QUJ=", "Invalid last symbol 74, offset 2."},
        DecodeFault{"QQ", "Invalid padding"}, DecodeFault{"QUI", "Invalid padding"},
        DecodeFault{"QQ=", "Invalid padding"}, DecodeFault{"Q", "Invalid input length: 1"},
        DecodeFault{"QUJDR", "Invalid input length: 5"},
        DecodeFault{"QUJD\nREVG", "Invalid symbol 10, offset 4."},
        DecodeFault{"QUJD REVG", "Invalid symbol 32, offset 4."},
        DecodeFault{"Q===", "Invalid symbol 61, offset 1."},
        DecodeFault{"QQ=A", "Invalid symbol 61, offset 2."},
        DecodeFault{"QQ==QQ==", "Invalid symbol 61, offset 2."},
        DecodeFault{"QUJD==", "Invalid symbol 61, offset 4."},
        DecodeFault{"QUJ-", "Invalid symbol 45, offset 3."},
        // Characters are checked before the length.
        DecodeFault{"Q\n", "Invalid symbol 10, offset 1."}));

}  // namespace
}  // namespace tervalo

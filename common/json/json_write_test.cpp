/*
 * Checks the compact writer against fixed expectations: string escaping at every byte position,
 * integer and double text, and object keys in byte order. Round-trip tests parse the written text
 * back and require the same double bits or the same bytes.
 */
#include "json/json_write.hpp"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "json/json_parse.hpp"

namespace tervalo::json {
namespace {

// Starts from an empty string so each expectation covers the whole literal, quotation marks
// included.
std::string literal(std::string_view text) {
  std::string out;
  append_string_literal(out, text);
  return out;
}

TEST(Write, escapes_only_the_quotation_mark_the_backslash_and_control_characters) {
  EXPECT_EQ(literal(""), "\"\"");
  EXPECT_EQ(literal("a\"b\\c/d"), "\"a\\\"b\\\\c/d\"");
  EXPECT_EQ(literal("\b\t\n\f\r"), "\"\\b\\t\\n\\f\\r\"");
  // Built with an explicit length so the leading NUL byte is kept; a plain C string would end at
  // it.
  EXPECT_EQ(literal(std::string("\0\x01\x1b\x1f", 4)), "\"\\u0000\\u0001\\u001b\\u001f\"");
  // Bytes of 0x7f and above, including DEL and multi-byte UTF-8, are expected to pass through
  // unchanged.
  EXPECT_EQ(literal("\x7f \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"),
            "\"\x7f \xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"");
}

// The writer passes over clean stretches several bytes at a time: every byte value, at every
// position across those stretches, must still be written as a byte-by-byte escaper writes it.
TEST(Write, escapes_every_byte_wherever_it_stands) {
  // Reference escaper working one byte at a time, which the word-at-a-time writer must match.
  const auto escaped = [](unsigned char byte) -> std::string {
    switch (byte) {
      case '"':
        return "\\\"";
      case '\\':
        return "\\\\";
      case '\b':
        return "\\b";
      case '\t':
        return "\\t";
      case '\n':
        return "\\n";
      case '\f':
        return "\\f";
      case '\r':
        return "\\r";
      default:
        break;
    }
    if (byte >= 0x20) return std::string(1, static_cast<char>(byte));
    const char hex[] = "0123456789abcdef";
    return std::string("\\u00") + hex[byte >> 4] + hex[byte & 15];
  };
  // The filler holds 21 bytes, none needing an escape. With the inserted byte the text is 22
  // bytes: two eight-byte words and a 6-byte tail, so each byte value is tried inside both words
  // and in the tail.
  const std::string filler = "abcdefgh\xc3\xa9ijklmno~ \x7f\xff";
  for (int value = 0; value < 256; ++value) {
    const auto byte = static_cast<unsigned char>(value);
    for (std::size_t at = 0; at <= filler.size(); ++at) {
      const std::string text = filler.substr(0, at) + static_cast<char>(byte) + filler.substr(at);
      EXPECT_EQ(literal(text), '"' + filler.substr(0, at) + escaped(byte) + filler.substr(at) + '"')
          << "byte " << value << " at " << at;
    }
  }
}

TEST(Write, appends_to_what_the_buffer_holds) {
  std::string out = "[";
  append_string_literal(out, "x");
  out.push_back(',');
  append_integer(out, -42);
  out.push_back(',');
  // UINT64_MAX is above the int64 range and is written through the unsigned path.
  append_unsigned(out, UINT64_MAX);
  out.push_back(',');
  append_double(out, 2.5);
  out.push_back(']');
  EXPECT_EQ(out, "[\"x\",-42,18446744073709551615,2.5]");
}

TEST(Write, writes_integers_in_decimal) {
  EXPECT_EQ(write(Value(0)), "0");
  EXPECT_EQ(write(Value(INT64_MIN)), "-9223372036854775808");
  EXPECT_EQ(write(Value(INT64_MAX)), "9223372036854775807");
  // Above INT64_MAX, so the Value keeps kind unsigned_integer instead of being stored as signed.
  EXPECT_EQ(write(Value(std::uint64_t{18446744073709551615ull})), "18446744073709551615");
}

struct DoubleText {
  double value;
  const char* text;
};

class DoubleForm : public ::testing::TestWithParam<DoubleText> {};

TEST_P(DoubleForm, is_the_shortest_round_trip_with_a_fraction_or_exponent) {
  EXPECT_EQ(write(Value(GetParam().value)), GetParam().text);
}

// 1e15 has kk 16 and is padded with zeros, while 1e16 has kk 17 and gets an exponent. Likewise
// 1e-5 (kk -4) stays positional and 1e-6 (kk -5) does not. 9007199254740993.0 is no double and
// reads as 2^53.
INSTANTIATE_TEST_SUITE_P(
    Table, DoubleForm,
    ::testing::Values(DoubleText{1.0, "1.0"}, DoubleText{-1.0, "-1.0"}, DoubleText{0.0, "0.0"},
                      DoubleText{-0.0, "-0.0"}, DoubleText{0.1, "0.1"}, DoubleText{1.5, "1.5"},
                      DoubleText{100.0, "100.0"}, DoubleText{123456.789, "123456.789"},
                      DoubleText{1e15, "1000000000000000.0"}, DoubleText{1e16, "1e16"},
                      DoubleText{1.5e16, "1.5e16"}, DoubleText{1e300, "1e300"},
                      DoubleText{1.2345e-5, "0.000012345"}, DoubleText{0.0001, "0.0001"},
                      DoubleText{1e-5, "0.00001"}, DoubleText{1e-6, "1e-6"},
                      DoubleText{1.5e-7, "1.5e-7"}, DoubleText{5e-324, "5e-324"},
                      DoubleText{DBL_MAX, "1.7976931348623157e308"},
                      DoubleText{0.30000000000000004, "0.30000000000000004"},
                      DoubleText{9007199254740993.0, "9007199254740992.0"},
                      DoubleText{18446744073709551616.0, "1.8446744073709552e19"}));

// write turns non-finite values into null through append_double, while format_double keeps their
// display names.
TEST(Write, writes_null_for_numbers_json_cannot_hold) {
  EXPECT_EQ(write(Value(std::nan(""))), "null");
  EXPECT_EQ(write(Value(std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(write(Value(-std::numeric_limits<double>::infinity())), "null");
  EXPECT_EQ(format_double(std::numeric_limits<double>::infinity()), "inf");
  EXPECT_EQ(format_double(-std::numeric_limits<double>::infinity()), "-inf");
  EXPECT_EQ(format_double(std::nan("")), "NaN");
}

TEST(Write, reads_back_every_double_bit_for_bit) {
  std::mt19937_64 random(20240611);
  for (int i = 0; i < 50000; ++i) {
    std::uint64_t bits = random();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // NaN and infinity bit patterns are skipped because they are written as null, which cannot
    // read back as the same double.
    if (!std::isfinite(value)) continue;
    const std::string text = write(Value(value));
    auto back = parse(text);
    ASSERT_TRUE(back.has_value()) << text;
    ASSERT_EQ(back->kind(), Kind::floating) << text;
    const double read = back->as_double();
    // Compared as bytes, so -0.0 read back as 0.0 would fail.
    ASSERT_EQ(std::memcmp(&read, &value, sizeof value), 0) << text;
  }
}

// Expected order is B, a, b, then the two-byte key: upper case sorts before lower case and the
// byte 0xc3 after all ASCII, whatever the insertion order.
TEST(Write, writes_compact_text_with_keys_in_byte_order) {
  Object inner;
  inner["z"] = Value(Array{Value(1), Value(nullptr), Value(true), Value("s")});
  Object outer;
  outer["b"] = Value(false);
  outer["a"] = Value(std::move(inner));
  outer["B"] = Value(Object{});
  outer["\xc3\xa9"] = Value(Array{});
  EXPECT_EQ(write(Value(std::move(outer))),
            "{\"B\":{},\"a\":{\"z\":[1,null,true,\"s\"]},\"b\":false,\"\xc3\xa9\":[]}");
}

// The text is already in the writer's own form, so parse then write must give back the same bytes:
// -0.0 stays floating, 18446744073709551615 stays unsigned, and the solidus stays unescaped.
TEST(Write, and_parse_are_inverse_on_a_mixed_document) {
  const std::string text =
      "{\"a\":[1,-2,3.5,-0.0,1e300,18446744073709551615,\"\\u0001\\\"\xc3\xa9/\"],\"b\":{},"
      "\"c\":null,\"d\":[[],[{}]],\"e\":true}";
  auto value = parse(text);
  ASSERT_TRUE(value.has_value()) << value.error();
  EXPECT_EQ(write(*value), text);
}

}  // namespace
}  // namespace tervalo::json

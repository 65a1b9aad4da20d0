/*
 * Checks parse() against serde_json's behaviour through several groups of tests. A table of
 * documents must parse, and a table of malformed ones must each give its exact error text and
 * position. Focused tests then cover duplicate keys, number ranges, string decoding, nesting
 * depth, key order and read_value() called partway through an object. Lines are 1-based, and a
 * column counts the bytes of its line up to the one where the error was found, so running out of
 * input right after a newline gives column 0.
 */
#include "json/json_parse.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace tervalo::json {
namespace {

// The "(parsed)" sentinel makes an accidental acceptance fail EXPECT_EQ with a readable text
// instead of reading error() from a value.
std::string error_of(std::string_view text) {
  auto parsed = parse(text);
  if (parsed) return "(parsed)";
  return parsed.error();
}

// ---- well-formed documents ----------------------------------------------------------------

class WellFormedDocument : public ::testing::TestWithParam<const char*> {};

// gtest evaluates the streamed error() only when the check fails, which is the only time the
// result holds an error.
TEST_P(WellFormedDocument, parses) {
  auto parsed = parse(GetParam());
  EXPECT_TRUE(parsed.has_value()) << GetParam() << ": " << parsed.error();
}

// The last entry is wider than 64 bits and still parses. An escaped NUL and a raw DEL are
// accepted, whereas the malformed table refuses raw controls below 0x20.
INSTANTIATE_TEST_SUITE_P(
    Table, WellFormedDocument,
    ::testing::Values("null", "true", "false", " false ", "0", "-1", "1.5", "1e2", "1E-2", "-0.0",
                      "0.1e+1", "\"\"", "\"a\"", "[]", "{}", "[ ]", "{ }", "[1,[2,{}]]",
                      "{\"a\":{\"b\":[]}}", " \t\r\n[ 1 , 2 ] \n", "\"\\u00e9\"",
                      "\"\\uD83D\\uDE00\"", "\"\\ud83d\\ude00\"", "\"\xc3\xa9\xf0\x9f\x98\x80\"",
                      "\"\\/\\\\\\\"\\b\\f\\n\\r\\t\"", "\"\\u0000\"", "\"\x7f\"",
                      "\"\xef\xbf\xbf\"", "\"\xf4\x8f\xbf\xbf\"", "{\"\":0}",
                      "{\"a\":1,\"b\":[true,false,null]}", "123456789012345678901234567890"));

// ---- malformed documents: message and position as serde_json words them -----------------------

struct Malformed {
  const char* text;
  const char* error;
};

void PrintTo(const Malformed& m, std::ostream* os) {
  *os << '\'' << m.text << '\'';
}

class MalformedDocument : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedDocument, is_refused_with_its_position) {
  EXPECT_EQ(error_of(GetParam().text), GetParam().error);
}

// EOF errors give the length of the last line ("[1" gives column 2). A bad token gives its own
// first byte ("[1 2]" gives column 4). "nul" counts as EOF because input ends inside the word, and
// a leading byte-order mark is refused as an unexpected value.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedDocument,
    ::testing::Values(
        Malformed{"", "EOF while parsing a value at line 1 column 0"},
        Malformed{"   ", "EOF while parsing a value at line 1 column 3"},
        Malformed{"[", "EOF while parsing a list at line 1 column 1"},
        Malformed{"[1", "EOF while parsing a list at line 1 column 2"},
        Malformed{"[1,", "EOF while parsing a value at line 1 column 3"},
        Malformed{"[1,]", "trailing comma at line 1 column 4"},
        Malformed{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        Malformed{"[,1]", "expected value at line 1 column 2"},
        Malformed{"{", "EOF while parsing an object at line 1 column 1"},
        Malformed{"{\"a\"", "EOF while parsing an object at line 1 column 4"},
        Malformed{"{\"a\" 1}", "expected `:` at line 1 column 6"},
        Malformed{"{\"a\":}", "expected value at line 1 column 6"},
        Malformed{"{1:2}", "key must be a string at line 1 column 2"},
        Malformed{"{\"a\":1,}", "trailing comma at line 1 column 8"},
        Malformed{"{\"a\":1 \"b\":2}", "expected `,` or `}` at line 1 column 8"},
        Malformed{"{\"a\":1", "EOF while parsing an object at line 1 column 6"},
        Malformed{"nul", "EOF while parsing a value at line 1 column 3"},
        Malformed{"nulx", "expected ident at line 1 column 4"},
        Malformed{"True", "expected value at line 1 column 1"},
        Malformed{"undefined", "expected value at line 1 column 1"},
        Malformed{"NaN", "expected value at line 1 column 1"},
        Malformed{"01", "invalid number at line 1 column 2"},
        Malformed{"-", "EOF while parsing a value at line 1 column 1"},
        Malformed{"-a", "invalid number at line 1 column 2"},
        Malformed{"1.", "EOF while parsing a value at line 1 column 2"},
        Malformed{"1.a", "invalid number at line 1 column 3"},
        Malformed{"1e", "EOF while parsing a value at line 1 column 2"},
        Malformed{"1e+", "EOF while parsing a value at line 1 column 3"},
        Malformed{"1ea", "invalid number at line 1 column 3"},
        Malformed{".5", "expected value at line 1 column 1"},
        Malformed{"+1", "expected value at line 1 column 1"},
        Malformed{"1E400", "number out of range at line 1 column 5"},
        Malformed{"[-1e999]", "number out of range at line 1 column 7"},
        Malformed{"\"abc", "EOF while parsing a string at line 1 column 4"},
        Malformed{"\"\\x\"", "invalid escape at line 1 column 3"},
        Malformed{"\"\\u12\"", "EOF while parsing a string at line 1 column 6"},
        Malformed{"\"\\u12G4\"", "invalid escape at line 1 column 7"},
        Malformed{"\"\\uD800\"", "unexpected end of hex escape at line 1 column 8"},
        Malformed{"\"\\uD800\\n\"", "unexpected end of hex escape at line 1 column 9"},
        Malformed{"\"\\uDC00\"", "lone leading surrogate in hex escape at line 1 column 7"},
        Malformed{"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape at line 1 column 13"},
        Malformed{"\"a\tb\"",
                  "control character (\\u0000-\\u001F) found while parsing a string at line 1 "
                  "column 3"},
        Malformed{"\"\xff\"", "invalid unicode code point at line 1 column 2"},
        Malformed{"\"\xc3\"", "invalid unicode code point at line 1 column 2"},
        Malformed{"\"\xc0\xaf\"", "invalid unicode code point at line 1 column 2"},
        Malformed{"\"\xed\xa0\x80\"", "invalid unicode code point at line 1 column 2"},
        Malformed{"\"\xf4\x90\x80\x80\"", "invalid unicode code point at line 1 column 2"},
        Malformed{"[]x", "trailing characters at line 1 column 3"},
        Malformed{"1 2", "trailing characters at line 1 column 3"},
        Malformed{"{}}", "trailing characters at line 1 column 3"},
        Malformed{"[1]\n\n  ]", "trailing characters at line 3 column 3"},
        Malformed{"\xef\xbb\xbf[]", "expected value at line 1 column 1"},
        Malformed{"[\n", "EOF while parsing a list at line 2 column 0"},
        Malformed{"[\n  1,\n  2 3\n]", "expected `,` or `]` at line 3 column 5"},
        Malformed{"{\n\"a\": 1,\n\"b\": tru }", "expected ident at line 3 column 9"}));

// ---- duplicate keys -------------------------------------------------------------------------

TEST(Parse, refuses_a_key_that_occurs_twice_in_one_object) {
  // The duplicate is caught while the key is read, before its value, so the column is that of the
  // second key's closing quotation mark, byte 10.
  EXPECT_EQ(error_of("{\"k\":1,\"k\":2}"), "duplicate key `k` at line 1 column 10");
  EXPECT_EQ(error_of("[{\"a\":{\"k\":1},\n \"k\":{\"k\":[],\"k\":0}}]"),
            "duplicate key `k` at line 2 column 16");
}

TEST(Parse, accepts_equal_keys_in_different_objects) {
  auto parsed = parse("{\"k\":{\"k\":1},\"j\":{\"k\":2}}");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->find("k")->find("k")->as_int(), 1);
}

// Keys are compared after decoding, so the escaped key collides with the earlier a; column 15 is
// its closing quotation mark.
TEST(Parse, compares_keys_after_unescaping) {
  EXPECT_EQ(error_of("{\"a\":1,\"\\u0061\":2}"), "duplicate key `a` at line 1 column 15");
}

// ---- numbers --------------------------------------------------------------------------------

Value parsed(std::string_view text) {
  // On failure the EXPECT records the text and a null Value comes back, so later checks fail on
  // kind or value rather than dereferencing an error.
  auto value = parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  return value ? *value : Value();
}

// The kind follows the spelling, not the value: a fraction or exponent makes a float even when
// whole, so 1 and 1.0 compare unequal.
TEST(Parse, keeps_integers_and_floating_numbers_apart) {
  EXPECT_EQ(parsed("1").kind(), Kind::integer);
  EXPECT_EQ(parsed("1.0").kind(), Kind::floating);
  EXPECT_EQ(parsed("1e2").kind(), Kind::floating);
  EXPECT_EQ(parsed("1e2").as_double(), 100.0);
  EXPECT_EQ(parsed("-5").as_int(), -5);
  EXPECT_NE(parsed("1"), parsed("1.0"));
}

// Values up to INT64_MAX stay signed, while 9223372036854775808 through UINT64_MAX take the
// unsigned kind.
TEST(Parse, reads_integers_over_the_whole_64_bit_range) {
  EXPECT_EQ(parsed("9223372036854775807").as_int(), INT64_MAX);
  EXPECT_EQ(parsed("-9223372036854775808").as_int(), INT64_MIN);
  Value big = parsed("9223372036854775808");
  ASSERT_EQ(big.kind(), Kind::unsigned_integer);
  EXPECT_EQ(big.as_big_uint(), 9223372036854775808ull);
  EXPECT_EQ(parsed("18446744073709551615").as_big_uint(), UINT64_MAX);
}

// Past the 64-bit ranges an integer becomes the nearest double instead of an error: 2^64 is exact,
// and -9223372036854775809 rounds to -2^63.
TEST(Parse, makes_integers_beyond_64_bits_floating_as_serde_json_does) {
  Value above = parsed("18446744073709551616");
  ASSERT_EQ(above.kind(), Kind::floating);
  EXPECT_EQ(above.as_double(), 18446744073709551616.0);
  Value below = parsed("-9223372036854775809");
  ASSERT_EQ(below.kind(), Kind::floating);
  EXPECT_EQ(below.as_double(), -9223372036854775808.0);
}

TEST(Parse, reads_minus_zero_as_floating_minus_zero_as_serde_json_does) {
  Value zero = parsed("-0");
  ASSERT_EQ(zero.kind(), Kind::floating);
  EXPECT_TRUE(std::signbit(zero.as_double()));
  EXPECT_EQ(parsed("0").kind(), Kind::integer);
}

// Overflow is refused with the column just past the number, while underflow gives zero of the
// right sign. The limit applies to the value, not the written exponent: 0.000001e315 overflows but
// 0.000001e314 gives 1e308, and a zero mantissa with a huge exponent stays 0.
TEST(Parse, refuses_numbers_beyond_the_double_range_and_flushes_tiny_ones_to_zero) {
  EXPECT_EQ(error_of("1E400"), "number out of range at line 1 column 5");
  EXPECT_EQ(error_of("1.7976931348623159e308"), "number out of range at line 1 column 22");
  EXPECT_EQ(error_of("0.000001e315"), "number out of range at line 1 column 12");
  EXPECT_EQ(parsed("0.000001e314").as_double(), 1e308);
  EXPECT_EQ(error_of(std::string("1") + std::string(400, '0')),
            "number out of range at line 1 column 401");
  EXPECT_EQ(parsed("1.7976931348623157e308").as_double(), 1.7976931348623157e308);
  EXPECT_EQ(parsed("1e-400").as_double(), 0.0);
  EXPECT_TRUE(std::signbit(parsed("-1e-400").as_double()));
  EXPECT_EQ(parsed("4.9e-324").as_double(), 4.9e-324);
  EXPECT_EQ(parsed("1000e-326").as_double(), 1e-323);
  EXPECT_EQ(parsed("0e99999999999999999999").as_double(), 0.0);
}

// Parsing must round correctly: the long expansion still gives 0.1, and 9007199254740993 sits
// halfway between two doubles and rounds to the even 2^53.
TEST(Parse, rounds_decimal_fractions_correctly) {
  EXPECT_EQ(parsed("0.1").as_double(), 0.1);
  EXPECT_EQ(parsed("0.1000000000000000055511151231257827021181583404541015625").as_double(), 0.1);
  EXPECT_EQ(parsed("2.2250738585072014e-308").as_double(), 2.2250738585072014e-308);
  EXPECT_EQ(parsed("9007199254740993.0").as_double(), 9007199254740992.0);
}

// ---- strings --------------------------------------------------------------------------------

TEST(Parse, decodes_escapes_and_surrogate_pairs) {
  // Every short escape, including \/, decodes to one byte, and a surrogate pair joins into one
  // four-byte UTF-8 character.
  EXPECT_EQ(parsed("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"").as_string(), "\"\\/\b\f\n\r\t");
  EXPECT_EQ(parsed("\"\\u00e9\\u20AC\"").as_string(), "\xc3\xa9\xe2\x82\xac");
  EXPECT_EQ(parsed("\"\\uD83D\\uDE00\"").as_string(), "\xf0\x9f\x98\x80");
  EXPECT_EQ(parsed("\"a\\u0000b\"").as_string(), std::string("a\0b", 3));
  EXPECT_EQ(parsed("\"\xf0\x9f\x98\x80 raw\"").as_string(), "\xf0\x9f\x98\x80 raw");
}

// ---- nesting --------------------------------------------------------------------------------

TEST(Parse, accepts_127_nested_levels_and_refuses_the_128th) {
  // 127 levels are accepted and the 128th opening is refused at its own column. For objects each
  // {"a": prefix is 5 bytes, so 127 of them end at byte 635 and the 128th brace is at 636.
  const std::string ok = std::string(127, '[') + std::string(127, ']');
  EXPECT_TRUE(parse(ok).has_value());
  const std::string deep = std::string(128, '[') + std::string(128, ']');
  EXPECT_EQ(error_of(deep), "recursion limit exceeded at line 1 column 128");
  std::string objects;
  for (int i = 0; i < 128; ++i) objects += "{\"a\":";
  EXPECT_EQ(error_of(objects), "recursion limit exceeded at line 1 column 636");
}

// With 100000 brackets the error still comes at column 128, so the read stops at the limit instead
// of walking all the input.
TEST(Parse, survives_very_deep_input) {
  EXPECT_EQ(error_of(std::string(100000, '[')), "recursion limit exceeded at line 1 column 128");
}

// Keys come back in byte order, not insertion order: uppercase B sorts before the lowercase keys,
// and a key whose first byte is above 0x7f sorts last.
TEST(Parse, keeps_object_keys_in_byte_order) {
  Value value = parsed("{\"b\":1,\"\xc3\xa9\":2,\"B\":3,\"a\":4}");
  std::string keys;
  for (const auto& [key, member] : value.as_object()) keys += key + ",";
  EXPECT_EQ(keys, "B,a,b,\xc3\xa9,");
}

TEST(Parse, read_value_reads_one_member_of_any_shape) {
  // next_key has already consumed x; read_value() then reads exactly the array and leaves the
  // reader at the next key, so ordinary reader calls can continue around it.
  Reader reader("{\"x\": [1, {\"y\": null}], \"z\": 2}");
  ASSERT_TRUE(reader.begin_object().has_value());
  std::string_view key;
  ASSERT_TRUE(*reader.next_key(key));
  EXPECT_EQ(key, "x");
  auto value = read_value(reader);
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->as_array().size(), 2u);
  ASSERT_TRUE(*reader.next_key(key));
  EXPECT_EQ(key, "z");
  EXPECT_EQ(*reader.read_u64(), 2u);
  EXPECT_FALSE(*reader.next_key(key));
  EXPECT_TRUE(reader.finish().has_value());
}

}  // namespace
}  // namespace tervalo::json

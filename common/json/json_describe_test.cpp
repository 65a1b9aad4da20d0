/*
 * Pins the exact wording of every value description, mismatch message and converter error against
 * the serde forms the callers promise. Values are built directly from literals, so any change in
 * json_write's number formatting or in an escape rule shows up here as a text difference.
 */
#include "json/json_describe.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace tervalo::json {
namespace {

// These cases cover the edges format_double must get right. Whole floats keep .0, negative zero
// keeps its sign, and 1e300 switches to an exponent while 100000.0 does not. The unsigned maximum
// checks the shared integer wording.
TEST(Describe, names_each_kind_of_value_as_serde_does) {
  EXPECT_EQ(describe(Value()), "null");
  EXPECT_EQ(describe(Value(true)), "boolean `true`");
  EXPECT_EQ(describe(Value(false)), "boolean `false`");
  EXPECT_EQ(describe(Value(5)), "integer `5`");
  EXPECT_EQ(describe(Value(-3)), "integer `-3`");
  EXPECT_EQ(describe(Value(std::uint64_t{18446744073709551615ull})),
            "integer `18446744073709551615`");
  EXPECT_EQ(describe(Value(1.5)), "floating point `1.5`");
  EXPECT_EQ(describe(Value(1.0)), "floating point `1.0`");
  EXPECT_EQ(describe(Value(-0.0)), "floating point `-0.0`");
  EXPECT_EQ(describe(Value(1e300)), "floating point `1e300`");
  EXPECT_EQ(describe(Value(100000.0)), "floating point `100000.0`");
  EXPECT_EQ(describe(Value("abc")), "string \"abc\"");
  EXPECT_EQ(describe(Value("")), "string \"\"");
  EXPECT_EQ(describe(Value(Array{})), "sequence");
  EXPECT_EQ(describe(Value(Object{})), "map");
}

// The second case needs the explicit length 3 so that its leading NUL is part of the text. The
// third checks that the pair 0xc2 0x85 collapses to one escape while other multi-byte text, the
// apostrophes and the slash pass unescaped.
TEST(Describe, escapes_what_cannot_stand_between_quotation_marks) {
  EXPECT_EQ(describe_string("a\"b\\c\n\t\r"), "string \"a\\\"b\\\\c\\n\\t\\r\"");
  EXPECT_EQ(describe_string(std::string("\0\x1b\x7f", 3)), "string \"\\0\\u{1b}\\u{7f}\"");
  EXPECT_EQ(describe_string("\xc2\x85 \xc3\xa9 'x' /"), "string \"\\u{85} \xc3\xa9 'x' /\"");
}

// invalid_length takes the caller's whole expectation phrase; the builders add no article or
// plural of their own.
TEST(Describe, builds_the_mismatch_messages) {
  EXPECT_EQ(invalid_type("integer `5`", "a string"),
            "invalid type: integer `5`, expected a string");
  EXPECT_EQ(invalid_value("integer `-1`", "u64"), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(invalid_length(1, "struct Address with 2 elements"),
            "invalid length 1, expected struct Address with 2 elements");
  EXPECT_EQ(invalid_length(3, "fewer elements in array"),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(missing_field("email"), "missing field `email`");
  EXPECT_EQ(duplicate_field("name"), "duplicate field `name`");
}

TEST(Describe, to_string_arg_takes_only_strings) {
  EXPECT_EQ(*to_string_arg(Value("x")), "x");
  EXPECT_EQ(to_string_arg(Value(5)).error(), "invalid type: integer `5`, expected a string");
  EXPECT_EQ(to_string_arg(Value()).error(), "invalid type: null, expected a string");
  EXPECT_EQ(to_string_arg(Value(Object{})).error(), "invalid type: map, expected a string");
}

// The mixed array shows that only the first non-string element is reported, and the strings before
// it are discarded.
TEST(Describe, to_string_list_takes_only_arrays_of_strings) {
  auto list = to_string_list(Value(Array{Value("a"), Value("b")}));
  ASSERT_TRUE(list.has_value());
  EXPECT_EQ(*list, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(to_string_list(Value(Array{}))->empty());
  EXPECT_EQ(to_string_list(Value(Object{})).error(), "invalid type: map, expected a sequence");
  EXPECT_EQ(to_string_list(Value("a")).error(), "invalid type: string \"a\", expected a sequence");
  EXPECT_EQ(to_string_list(Value(Array{Value("a"), Value(1)})).error(),
            "invalid type: integer `1`, expected a string");
}

// Covers both edges of the range and one past each: 4294967295 passes, while 4294967296 and -1 are
// invalid values.
TEST(Describe, to_u32_takes_whole_numbers_from_0_to_4294967295) {
  EXPECT_EQ(*to_u32(Value(0)), 0u);
  EXPECT_EQ(*to_u32(Value(std::int64_t{4294967295})), 4294967295u);
  EXPECT_EQ(to_u32(Value(std::int64_t{4294967296})).error(),
            "invalid value: integer `4294967296`, expected u32");
  EXPECT_EQ(to_u32(Value(-1)).error(), "invalid value: integer `-1`, expected u32");
  // The unsigned kind fails as an invalid value rather than an invalid type, although to_u32 never
  // checks its size.
  EXPECT_EQ(to_u32(Value(std::uint64_t{18446744073709551615ull})).error(),
            "invalid value: integer `18446744073709551615`, expected u32");
  EXPECT_EQ(to_u32(Value(1.5)).error(), "invalid type: floating point `1.5`, expected u32");
  EXPECT_EQ(to_u32(Value(2.0)).error(), "invalid type: floating point `2.0`, expected u32");
  EXPECT_EQ(to_u32(Value("12")).error(), "invalid type: string \"12\", expected u32");
  EXPECT_EQ(to_u32(Value()).error(), "invalid type: null, expected u32");
}

// Unlike to_u32, the unsigned maximum is accepted here, so only negative numbers and non-integers
// fail.
TEST(Describe, to_u64_takes_whole_numbers_from_0_to_2_to_the_64_minus_1) {
  EXPECT_EQ(*to_u64(Value(7)), 7u);
  EXPECT_EQ(*to_u64(Value(std::uint64_t{18446744073709551615ull})), 18446744073709551615ull);
  EXPECT_EQ(to_u64(Value(-1)).error(), "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(to_u64(Value(1.5)).error(), "invalid type: floating point `1.5`, expected u64");
  EXPECT_EQ(to_u64(Value(true)).error(), "invalid type: boolean `true`, expected u64");
  EXPECT_EQ(to_u64(Value(Array{})).error(), "invalid type: sequence, expected u64");
}

}  // namespace
}  // namespace tervalo::json

/*
 * Exercises the JSON Reader's pull interface. A test-local Address record is read from a top-level
 * array through peek, begin_array/begin_object, next_element/next_key, read_string_into,
 * skip_value and finish, and each failure is compared word for word with the serde-style message
 * and its line and column. Other tests call the number, boolean and string readers directly. They
 * also peek at token kinds, check that unescaped keys are views into the source text, that
 * skip_value validates what it skips, and that the nesting limit counts every open container. The
 * last test checks position, offset and depth.
 */
#include "json/json_reader.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "json/json_describe.hpp"

namespace tervalo::json {
namespace {

using Unexpected = std::unexpected<std::string>;

// A record read the way the record readers do it, to show that the reader makes their rules
// easy: object form in text order, array form, unknown keys skipped, duplicate and missing
// fields, positions.
struct Address {
  std::string name;
  std::string email;
};

// Chooses the form from the peeked token without consuming it. An array gives the two fields by
// position, and an object gives them by key in any order. Anything else is reported through
// invalid_type.
Result<Address> read_address(Reader& reader) {
  auto token = reader.peek();
  if (!token) return Unexpected(token.error());
  Address address;
  if (*token == Token::array) {
    if (auto ok = reader.begin_array(); !ok) return Unexpected(ok.error());
    // Maps each array position to its member, so element i lands in fields[i].
    std::string* fields[] = {&address.name, &address.email};
    for (std::size_t i = 0; i < 2; ++i) {
      auto more = reader.next_element();
      if (!more) return Unexpected(more.error());
      // The array closed after i elements. For example, ["n"] stops at i = 1 and yields "invalid
      // length 1, expected struct Address with 2 elements".
      if (!*more) {
        return Unexpected(reader.error_here(invalid_length(i, "struct Address with 2 elements")));
      }
      if (auto ok = reader.read_string_into(*fields[i]); !ok) return Unexpected(ok.error());
    }
    // A third element is refused here, as "trailing characters" at the extra element (column 11
    // for [["n","e","x"]]).
    if (auto ok = reader.end_array(); !ok) return Unexpected(ok.error());
    return address;
  }
  if (*token == Token::object) {
    if (auto ok = reader.begin_object(); !ok) return Unexpected(ok.error());
    bool have_name = false;
    bool have_email = false;
    std::string_view key;
    for (;;) {
      auto more = reader.next_key(key);
      if (!more) return Unexpected(more.error());
      if (!*more) break;
      if (key == "name" || key == "email") {
        // Binds to the flag of whichever known key came, so one duplicate check serves both
        // fields.
        bool& have = key == "name" ? have_name : have_email;
        // Checked before the value is read, so the error points at the end of the repeated key:
        // column 19 in [{"name":"a","name":...
        if (have) return Unexpected(reader.error_here(duplicate_field(key)));
        have = true;
        auto ok = reader.read_string_into(key == "name" ? address.name : address.email);
        if (!ok) return Unexpected(ok.error());
      } else if (auto ok = reader.skip_value(); !ok) {
        return Unexpected(ok.error());
      }
    }
    // Checked only after next_key reports the closing brace, so the position is that brace (column
    // 13 for [{"name":"a"}]). Name is checked before email.
    if (!have_name) return Unexpected(reader.error_here(missing_field("name")));
    if (!have_email) return Unexpected(reader.error_here(missing_field("email")));
    return address;
  }
  // Scalars are reported at their last character: ["x"] fails at column 4.
  return Unexpected(reader.invalid_type("struct Address"));
}

Result<std::vector<Address>> read_address_list(std::string_view text) {
  Reader reader(text);
  // The top level must be an array. An object fails here as "invalid type: map, expected a
  // sequence".
  if (auto ok = reader.begin_array(); !ok) return Unexpected(ok.error());
  std::vector<Address> list;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return Unexpected(more.error());
    if (!*more) break;
    auto address = read_address(reader);
    if (!address) return Unexpected(address.error());
    list.push_back(std::move(*address));
  }
  // Rejects anything after the closing bracket. "[]x" fails at column 3.
  if (auto ok = reader.finish(); !ok) return Unexpected(ok.error());
  return list;
}

// Folds success into the marker "(read)" so each case is a single string comparison.
std::string list_error(std::string_view text) {
  auto list = read_address_list(text);
  return list ? "(read)" : list.error();
}

// Covers keys in both orders, an unknown "type" key with a nested value, an empty name, the array
// form, and empty lists with and without spaces.
TEST(Reader, reads_records_in_object_and_array_form) {
  auto list = read_address_list(
      " [ {\"name\":\"A\",\"email\":\"a@x\"}, {\"email\":\"b@x\",\"type\":[1,{\"k\":null}],"
      "\"name\":\"\"}, [\"C\", \"c@x\"] ] ");
  ASSERT_TRUE(list.has_value()) << list.error();
  ASSERT_EQ(list->size(), 3u);
  EXPECT_EQ((*list)[0].name, "A");
  EXPECT_EQ((*list)[1].email, "b@x");
  EXPECT_EQ((*list)[1].name, "");
  EXPECT_EQ((*list)[2].name, "C");
  EXPECT_TRUE(read_address_list("[]")->empty());
  EXPECT_TRUE(read_address_list(" [ ] ")->empty());
}

// Columns count from 1 and point at the last character consumed. For [["n","e",]] the bracket
// after the comma is column 11. Empty input reports column 0.
TEST(Reader, positions_record_errors_as_serde_does) {
  EXPECT_EQ(list_error("[{\"name\":\"a\"}]"), "missing field `email` at line 1 column 13");
  EXPECT_EQ(list_error("[{\"name\":\"a\",\"name\":\"b\",\"email\":\"c\"}]"),
            "duplicate field `name` at line 1 column 19");
  EXPECT_EQ(list_error("[[\"n\"]]"),
            "invalid length 1, expected struct Address with 2 elements at line 1 column 6");
  EXPECT_EQ(list_error("[[\"n\",\"e\",\"x\"]]"), "trailing characters at line 1 column 11");
  EXPECT_EQ(list_error("[[\"n\",\"e\",]]"), "trailing comma at line 1 column 11");
  EXPECT_EQ(list_error("[{\"name\":null,\"email\":\"e\"}]"),
            "invalid type: null, expected a string at line 1 column 13");
  EXPECT_EQ(list_error("[\"x\"]"),
            "invalid type: string \"x\", expected struct Address at line 1 column 4");
  EXPECT_EQ(list_error("[]x"), "trailing characters at line 1 column 3");
  // A mismatched object or array is reported at column 0 in these expectations, while scalars are
  // reported at their end (column 7 for the string, column 1 for 5).
  EXPECT_EQ(list_error("{\"a\":1}"), "invalid type: map, expected a sequence at line 1 column 0");
  EXPECT_EQ(list_error("  \"abc\""),
            "invalid type: string \"abc\", expected a sequence at line 1 column 7");
  EXPECT_EQ(list_error("5"), "invalid type: integer `5`, expected a sequence at line 1 column 1");
  // The reader commits to a literal at its first letter and fails at the next character, column 2.
  EXPECT_EQ(list_error("nothing"), "expected ident at line 1 column 2");
  EXPECT_EQ(list_error("<"), "expected value at line 1 column 1");
  EXPECT_EQ(list_error(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(list_error("[{\"name\":\"a\",\"email\":\"b\",\"x\":[1,}]"),
            "expected value at line 1 column 33");
}

TEST(Reader, reports_lines_and_columns_of_multi_line_text) {
  EXPECT_EQ(list_error("[\n  {\"name\": \"a\",\n   \"email\": 7}\n]"),
            "invalid type: integer `7`, expected a string at line 3 column 13");
  EXPECT_EQ(list_error("[\n  {\"name\": \"a\"}\n]"), "missing field `email` at line 2 column 15");
}

// A negative integer is an invalid value, while -0, decimals, exponents and integers beyond
// 18446744073709551615 are described as floating point. For example, 1e2 prints as 100.0.
TEST(Reader, reads_unsigned_sizes_with_serde_messages) {
  auto size_of = [](std::string_view text) -> std::string {
    Reader reader(text);
    auto size = reader.read_u64();
    if (!size) return size.error();
    return std::to_string(*size);
  };
  EXPECT_EQ(size_of("18446744073709551615"), "18446744073709551615");
  EXPECT_EQ(size_of("0"), "0");
  EXPECT_EQ(size_of("-1"), "invalid value: integer `-1`, expected u64 at line 1 column 2");
  EXPECT_EQ(size_of("1.5"), "invalid type: floating point `1.5`, expected u64 at line 1 column 3");
  EXPECT_EQ(size_of("1e2"),
            "invalid type: floating point `100.0`, expected u64 at line 1 column 3");
  EXPECT_EQ(size_of("-0"), "invalid type: floating point `-0.0`, expected u64 at line 1 column 2");
  EXPECT_EQ(size_of("18446744073709551616"),
            "invalid type: floating point `1.8446744073709552e19`, expected u64 at line 1 column "
            "20");
  EXPECT_EQ(size_of("\"12\""), "invalid type: string \"12\", expected u64 at line 1 column 4");
  EXPECT_EQ(size_of("true"), "invalid type: boolean `true`, expected u64 at line 1 column 4");
  EXPECT_EQ(size_of("null"), "invalid type: null, expected u64 at line 1 column 4");
  EXPECT_EQ(size_of("[1]"), "invalid type: sequence, expected u64 at line 1 column 0");
  EXPECT_EQ(size_of(""), "EOF while parsing a value at line 1 column 0");
}

TEST(Reader, reads_other_integer_widths) {
  // 4294967296 is one past the u32 maximum. Its last digit is column 23 (bracket, ten digits,
  // comma and space come first).
  Reader reader("[4294967295, 4294967296, -9223372036854775808, 9223372036854775808, 7, 2.5]");
  ASSERT_TRUE(reader.begin_array().has_value());
  ASSERT_TRUE(*reader.next_element());
  EXPECT_EQ(*reader.read_u32(), 4294967295u);
  ASSERT_TRUE(*reader.next_element());
  EXPECT_EQ(reader.read_u32().error(),
            "invalid value: integer `4294967296`, expected u32 at line 1 column 23");
  // Each width gets a fresh reader rather than continuing after a failed read.
  Reader second("[-9223372036854775808, 9223372036854775808, 7, 2.5]");
  ASSERT_TRUE(second.begin_array().has_value());
  ASSERT_TRUE(*second.next_element());
  EXPECT_EQ(*second.read_i64(), INT64_MIN);
  ASSERT_TRUE(*second.next_element());
  // 9223372036854775808 is one past the i64 maximum. Its digits end at column 42.
  EXPECT_EQ(second.read_i64().error(),
            "invalid value: integer `9223372036854775808`, expected i64 at line 1 column 42");
  Reader third("[7, 2.5, true]");
  ASSERT_TRUE(third.begin_array().has_value());
  ASSERT_TRUE(*third.next_element());
  // read_f64 accepts the integer 7 as 7.0.
  EXPECT_EQ(*third.read_f64(), 7.0);
  ASSERT_TRUE(*third.next_element());
  EXPECT_EQ(*third.read_f64(), 2.5);
  ASSERT_TRUE(*third.next_element());
  EXPECT_EQ(*third.read_bool(), true);
  // The closing bracket ends the loop, after which finish sees only the end of the text.
  EXPECT_FALSE(*third.next_element());
  EXPECT_TRUE(third.finish().has_value());
}

// peek reports the kind of each member value after next_key. The "?" peeks as Token::invalid, and
// only skip_value turns it into an error.
TEST(Reader, peeks_the_kind_of_the_next_value) {
  Reader reader(
      "{\"a\" : null, \"b\": [ ], \"c\": -1, \"d\": \"\", \"e\": false, \"f\": {}, \"g\": ?}");
  ASSERT_TRUE(reader.begin_object().has_value());
  const Token expected[] = {Token::null,    Token::array,  Token::number, Token::string,
                            Token::boolean, Token::object, Token::invalid};
  std::string_view key;
  for (Token token : expected) {
    ASSERT_TRUE(*reader.next_key(key));
    auto peeked = reader.peek();
    ASSERT_TRUE(peeked.has_value()) << peeked.error();
    EXPECT_EQ(*peeked, token) << key;
    if (token == Token::invalid) {
      EXPECT_EQ(reader.skip_value().error(), "expected value at line 1 column 68");
    } else {
      ASSERT_TRUE(reader.skip_value().has_value());
    }
  }
  // Whitespace-only text peeks as end_of_input instead of failing.
  Reader empty("  ");
  EXPECT_EQ(*empty.peek(), Token::end_of_input);
}

// next_key succeeds without the colon. The failure surfaces at the next peek, at the 1 in column
// 6.
TEST(Reader, reports_a_missing_colon_when_the_value_is_read) {
  Reader reader("{\"a\" 1}");
  ASSERT_TRUE(reader.begin_object().has_value());
  std::string_view key;
  ASSERT_TRUE(*reader.next_key(key));
  EXPECT_EQ(reader.peek().error(), "expected `:` at line 1 column 6");
}

TEST(Reader, hands_out_keys_and_strings_without_escapes_as_views_into_the_text) {
  const std::string text = "{\"plain\":\"value\",\"esc\\u0061ped\":\"a\\nb\"}";
  Reader reader(text);
  ASSERT_TRUE(reader.begin_object().has_value());
  std::string_view key;
  ASSERT_TRUE(*reader.next_key(key));
  EXPECT_EQ(key, "plain");
  EXPECT_TRUE(key.data() >= text.data() && key.data() < text.data() + text.size());
  auto value = reader.read_string_view();
  EXPECT_EQ(*value, "value");
  ASSERT_TRUE(*reader.next_key(key));
  EXPECT_EQ(key, "escaped");
  EXPECT_EQ(*reader.read_string(), "a\nb");
  EXPECT_FALSE(*reader.next_key(key));
}

// skip_value decodes strings and numbers as a read would, but a repeated key inside a skipped
// object is not refused.
TEST(Reader, skips_values_checking_them_fully) {
  auto skip = [](std::string_view text) -> std::string {
    Reader reader(text);
    auto skipped = reader.skip_value();
    if (!skipped) return skipped.error();
    auto finished = reader.finish();
    return finished ? "(skipped)" : finished.error();
  };
  EXPECT_EQ(skip("{\"a\":[1,2,{\"b\":\"\\uD83D\\uDE00\"}],\"c\":null}"), "(skipped)");
  EXPECT_EQ(skip("[\"\\uDE00\"]"), "lone leading surrogate in hex escape at line 1 column 8");
  EXPECT_EQ(skip("[1e999]"), "number out of range at line 1 column 6");
  EXPECT_EQ(skip("[\"\xff\"]"), "invalid unicode code point at line 1 column 3");
  EXPECT_EQ(skip("{\"a\":1,\"a\":2}"), "(skipped)");
  EXPECT_EQ(skip("[1] 2"), "trailing characters at line 1 column 5");
  // 127 nested arrays pass and 128 fail. The error points at the 128th opening bracket, column
  // 128.
  EXPECT_EQ(skip(std::string(127, '[') + std::string(127, ']')), "(skipped)");
  EXPECT_EQ(skip(std::string(128, '[') + std::string(128, ']')),
            "recursion limit exceeded at line 1 column 128");
}

// The limit counts the list and the record object as well. Inside them, 125 arrays make 127
// levels. With 126 arrays, the last bracket sits at column 155 (29 characters of prefix plus 126)
// and is the 128th level.
TEST(Reader, counts_nesting_across_record_levels) {
  // A record at depth 1 (inside the list) may open 126 more levels.
  std::string text = "[{\"name\":\"n\",\"email\":\"e\",\"x\":" + std::string(125, '[') +
                     std::string(125, ']') + "}]";
  EXPECT_EQ(list_error(text), "(read)");
  text = "[{\"name\":\"n\",\"email\":\"e\",\"x\":" + std::string(126, '[') + std::string(126, ']') +
         "}]";
  EXPECT_EQ(list_error(text), "recursion limit exceeded at line 1 column 155");
}

TEST(Reader, tells_its_position) {
  Reader reader("[\n 1,\n 22]");
  ASSERT_TRUE(reader.begin_array().has_value());
  ASSERT_TRUE(*reader.next_element());
  ASSERT_TRUE(reader.read_u64().has_value());
  EXPECT_EQ(reader.position().line, 2u);
  EXPECT_EQ(reader.position().column, 2u);
  EXPECT_EQ(reader.depth(), 1);
  ASSERT_TRUE(*reader.next_element());
  ASSERT_TRUE(reader.read_u64().has_value());
  EXPECT_EQ(reader.position().line, 3u);
  EXPECT_EQ(reader.position().column, 3u);
  EXPECT_EQ(reader.offset(), 9u);
  EXPECT_FALSE(*reader.next_element());
  EXPECT_EQ(reader.depth(), 0);
}

}  // namespace
}  // namespace tervalo::json

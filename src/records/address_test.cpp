/*
 * Tests the Address text form and value form. The parameterised text cases pin exact error
 * messages, including line and column. The plain tests check the writer's escaping and key order,
 * and that read_address_list gives back what write_address_list wrote. The value cases show that
 * an address may be an object with extra members or a two-element array, and that their errors
 * have no position.
 */
#include "records/address.hpp"

#include <gtest/gtest.h>

#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo {
namespace {

struct ListTextCase {
  const char* text;
  // Ignored when error is set, so failing cases pass an empty list.
  std::vector<Address> expected;  // used when error is nullptr
  const char* error;
};

class AddressListText : public ::testing::TestWithParam<ListTextCase> {};

TEST_P(AddressListText, ReadsStrictly) {
  const auto& c = GetParam();
  auto list = read_address_list(c.text);
  if (c.error == nullptr) {
    ASSERT_TRUE(list.has_value()) << list.error();
    EXPECT_EQ(*list, c.expected);
  } else {
    ASSERT_FALSE(list.has_value()) << c.text;
    // Column numbers count from 1 and point at the last character consumed. For [{"name":"A"}],
    // the closing brace is character 13, where the missing email is reported. For the duplicate
    // case, the second "name" key ends at character 19.
    EXPECT_EQ(list.error(), c.error) << c.text;
  }
}

// Unknown members are skipped with their whole nested value, as "type" shows. A three-element
// array fails with "trailing characters" at the third element here, while the value reader reports
// "invalid length 3".
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressListText,
    ::testing::Values(
        ListTextCase{"[]", {}, nullptr}, ListTextCase{" [ ] ", {}, nullptr},
        ListTextCase{R"([{"name":"","email":"a@b"},{"email":"c@d","name":"C"}])",
                     {{"", "a@b"}, {"C", "c@d"}},
                     nullptr},
        ListTextCase{R"([{"name":"A","email":"a@b","type":{"x":[1]}}])", {{"A", "a@b"}}, nullptr},
        ListTextCase{R"([["A","a@b"]])", {{"A", "a@b"}}, nullptr},
        ListTextCase{R"([{"name":"A"}])", {}, "missing field `email` at line 1 column 13"},
        ListTextCase{R"([{"name":"A","name":"B","email":"e"}])",
                     {},
                     "duplicate field `name` at line 1 column 19"},
        ListTextCase{R"([{"name":null,"email":"e"}])",
                     {},
                     "invalid type: null, expected a string at line 1 column 13"},
        ListTextCase{
            R"([["A"]])",
            {},
            "invalid length 1, expected struct Address with 2 elements at line 1 column 6"},
        ListTextCase{R"([["A","a@b","x"]])", {}, "trailing characters at line 1 column 13"},
        ListTextCase{R"(["a@b"])",
                     {},
                     "invalid type: string \"a@b\", expected struct Address at line 1 column 6"},
        ListTextCase{R"({})", {}, "invalid type: map, expected a sequence at line 1 column 0"},
        ListTextCase{"[]x", {}, "trailing characters at line 1 column 3"},
        ListTextCase{"[\n{\"name\":\"A\",\n\"email\":5}]",
                     {},
                     "invalid type: integer `5`, expected a string at line 3 column 9"}));

TEST(AddressListText, WritesNameBeforeEmailWithoutWhiteSpace) {
  EXPECT_EQ(write_address_list({}), "[]");
  EXPECT_EQ(write_address_list({{"", "a@b"}}), R"([{"name":"","email":"a@b"}])");
  EXPECT_EQ(write_address_list({{"Q \"x\"\\\n\x01 é/", "a@b"}, {"B", "b@c"}}),
            R"([{"name":"Q \"x\"\\\n\u0001 é/","email":"a@b"},{"name":"B","email":"b@c"}])");
}

// The round trip covers non-ASCII text, embedded quotes, an empty name and a tab inside the email.
TEST(AddressListText, ReadsBackWhatItWrote) {
  const std::vector<Address> list = {{"Ünïcode \"quoted\"", "u@example.org"}, {"", "\t@x"}};
  auto read = read_address_list(write_address_list(list));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, list);
}

// The written object shows its keys in sorted order: "cc" before "to", and "email" before "name"
// inside each entry. An empty list still adds its key with [].
TEST(AddressValueForm, PutsEmailBeforeName) {
  json::Object object;
  write_address_list_field(object, "to", {{"", "a@b"}, {"B", "b@c"}});
  write_address_list_field(object, "cc", {});
  EXPECT_EQ(json::write(object),
            R"({"cc":[],"to":[{"email":"a@b","name":""},{"email":"b@c","name":"B"}]})");
}

struct ValueCase {
  const char* value;
  // The text is parsed first, so the test exercises only address_from_value.
  const char* error;  // nullptr: reads as {"A", "a@b"}
};

class AddressFromValue : public ::testing::TestWithParam<ValueCase> {};

TEST_P(AddressFromValue, ReadsObjectsAndPairs) {
  auto value = json::parse(GetParam().value);
  ASSERT_TRUE(value.has_value());
  auto address = address_from_value(*value);
  if (GetParam().error == nullptr) {
    ASSERT_TRUE(address.has_value()) << address.error();
    EXPECT_EQ(*address, (Address{"A", "a@b"}));
  } else {
    ASSERT_FALSE(address.has_value());
    EXPECT_EQ(address.error(), GetParam().error);
  }
}

// A three-element array fails here as "invalid length 3, expected fewer elements in array", unlike
// the text reader's trailing-characters error.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddressFromValue,
    ::testing::Values(
        ValueCase{R"({"name":"A","email":"a@b","extra":1})", nullptr},
        ValueCase{R"(["A","a@b"])", nullptr},
        ValueCase{R"({"email":"a@b"})", "missing field `name`"},
        ValueCase{R"({"name":"A","email":null})", "invalid type: null, expected a string"},
        ValueCase{R"("a@b")", "invalid type: string \"a@b\", expected struct Address"},
        ValueCase{R"(["A"])", "invalid length 1, expected struct Address with 2 elements"},
        ValueCase{R"(["A","a@b","x"])", "invalid length 3, expected fewer elements in array"}));

TEST(AddressFromValue, ListsMustBeArrays) {
  auto list = addresses_from_value(json::Value(json::Object{}));
  ASSERT_FALSE(list.has_value());
  EXPECT_EQ(list.error(), "invalid type: map, expected a sequence");

  // The first element is valid, but the second lacks email, so the whole list fails with that
  // element's error.
  auto value = json::parse(R"([{"name":"A","email":"a@b"},{"name":"B"}])");
  ASSERT_TRUE(value.has_value());
  auto partial = addresses_from_value(*value);
  ASSERT_FALSE(partial.has_value());
  EXPECT_EQ(partial.error(), "missing field `email`");
}

}  // namespace
}  // namespace tervalo

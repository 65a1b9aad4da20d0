/*
 * Tests parseElementJson from element_json.hpp. It checks the error texts with line and column for
 * unreadable inputs, that the reserved members may come in any order, how a repeated attribute is
 * kept, and the callback that reports each element's start offset and tag.
 */
#include "utils/element_json.hpp"

#include <gtest/gtest.h>

namespace tervalo::engine {
namespace {

struct UnreadableElement {
  const char* json;
  const char* error;
};

class ElementJsonErrors : public testing::TestWithParam<UnreadableElement> {};

TEST_P(ElementJsonErrors, NameTheFaultWithItsPosition) {
  const auto element = parseElementJson(GetParam().json);
  ASSERT_FALSE(element.has_value());
  EXPECT_EQ(element.error(), GetParam().error);
}

// Each error names where parsing stopped: for the duplicate, column 26 is the closing quote of the
// second "_tagName".
INSTANTIATE_TEST_SUITE_P(
    Inputs, ElementJsonErrors,
    testing::Values(
        UnreadableElement{R"({"a":"1"})", "missing field `_tagName` at line 1 column 9"},
        UnreadableElement{R"({"_tagName":"x","_tagName":"y"})",
                          "duplicate field `_tagName` at line 1 column 26"},
        UnreadableElement{R"({"_tagName":"x",
"_children":[{"_tagName":5}]})",
                          "invalid type: integer `5`, expected a string at line 2 column 26"},
        UnreadableElement{
            "[]", "invalid type: sequence, expected struct ElementRecord at line 1 column 0"}));

// "_children", "_text" and "_tagName" may come in any order, and the child's "_tagName" and
// "_text" are not taken as repeats of the parent's.
TEST(ElementJson, ChildrenBeforeTheTagDoNotCountAsRepeatedMembers) {
  const auto element = parseElementJson(
      R"({"_children":[{"_tagName":"c","_text":"1"}],"_text":"t","_tagName":"p"})");
  ASSERT_TRUE(element.has_value()) << element.error();
  EXPECT_EQ(element->tag_name, "p");
  EXPECT_EQ(element->text, "t");
}

// The second "b" replaces the first, and attributes come out sorted by key, not in input order.
// attributeValue reads the kept [3] back from the text through its recorded span.
TEST(ElementJson, KeepsTheLastOfARepeatedAttributeInKeyOrder) {
  const std::string text = R"({"_tagName":"x","b":1,"a":2,"b":[3]})";
  const auto element = parseElementJson(text);
  ASSERT_TRUE(element.has_value()) << element.error();
  ASSERT_EQ(element->attributes.size(), 2u);
  EXPECT_EQ(element->attributes[0].first, "a");
  EXPECT_EQ(attributeValue(text, element->attributes[1].second), json::Value(json::Array{3}));
}

TEST(ElementJson, VisitsEveryElementWithItsStart) {
  const std::string text =
      R"({"_tagName":"r","_children":[{"_tagName":"a"}, {"_tagName":"b","_children":[]}]})";
  std::vector<std::pair<std::size_t, std::string>> seen;
  ASSERT_TRUE(parseElementJson(text, [&](std::size_t start, std::string_view tag) {
    seen.emplace_back(start, std::string(tag));
  }));
  // Offsets are the byte positions of each element's "{", and children are reported before their
  // parent, so the root "r" comes last at 0.
  const std::vector<std::pair<std::size_t, std::string>> expected{{29, "a"}, {47, "b"}, {0, "r"}};
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace tervalo::engine

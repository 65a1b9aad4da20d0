/*
 * Tests parseElementJson as included through element_record.hpp. It checks the same unreadable
 * inputs against their error texts, and a repeated attribute where the last value is kept and the
 * attributes come out in key order.
 */
#include "utils/element_record.hpp"

#include <gtest/gtest.h>

namespace tervalo::engine {
namespace {

struct UnreadableElement {
  const char* json;
  const char* error;
};

class ElementRecordErrors : public testing::TestWithParam<UnreadableElement> {};

TEST_P(ElementRecordErrors, NameTheFaultWithItsPosition) {
  const auto record = parseElementJson(GetParam().json);
  ASSERT_FALSE(record.has_value());
  EXPECT_EQ(record.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, ElementRecordErrors,
    testing::Values(
        UnreadableElement{R"({"a":"1"})", "missing field `_tagName` at line 1 column 9"},
        UnreadableElement{R"({"_tagName":"x","_tagName":"y"})",
                          "duplicate field `_tagName` at line 1 column 26"},
        UnreadableElement{R"({"_tagName":"x",
"_children":[{"_tagName":5}]})",
                          "invalid type: integer `5`, expected a string at line 2 column 26"},
        UnreadableElement{
            "[]", "invalid type: sequence, expected struct ElementRecord at line 1 column 0"}));

TEST(ElementRecord, KeepsTheLastOfARepeatedAttributeInKeyOrder) {
  const auto record = parseElementJson(R"({"_tagName":"x","b":1,"a":2,"b":3})");
  ASSERT_TRUE(record.has_value()) << record.error();
  ASSERT_EQ(record->attributes.size(), 2u);
  EXPECT_EQ(record->attributes[0].first, "a");
  // Here an attribute's second member holds the value itself, compared directly with
  // json::Value(3), rather than a span read through attributeValue.
  EXPECT_EQ(record->attributes[1].second, json::Value(3));
}

}  // namespace
}  // namespace tervalo::engine

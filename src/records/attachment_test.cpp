/*
 * Tests the attachment descriptor text form and value form, and the reading of outgoing
 * attachments. The writer tests check key order, and that an absent attached message leaves no
 * key. Reading tests check round trips, null attached messages, exact error positions and the
 * nesting limit. The value form is checked for sorted keys at every depth. Outgoing attachments
 * are checked from parsed JSON values.
 */
#include "records/attachment.hpp"

#include <gtest/gtest.h>

#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo {
namespace {

// A descriptor without an attached message, reused on its own and as the inner attachment of
// attached_message.
AttachmentInfo plain_attachment() {
  return {"2", "a.pdf", "application/pdf", 10, std::nullopt};
}

// One level of nesting: the attached message carries plain_attachment in its own list.
AttachmentInfo attached_message() {
  InnerEmail inner{"Fwd",      "A <a@b>", "B <b@c>",           "", "Mon, 1 Jan 2024 10:00:00 +0000",
                   "<p>x</p>", "x",       {plain_attachment()}};
  return {"3", "fwd.eml", "message/rfc822", 1234, inner};
}

// An attachment list whose messages are attached inside each other `levels` times.
std::string nested_text(int levels) {
  // With levels = 1 the text is "[", then one descriptor whose inner_email opens an attachments
  // array, then "]}}" and a final "]".
  std::string text = "[";
  for (int i = 0; i < levels; ++i) {
    text +=
        R"({"id":"1","filename":"f","content_type":"message/rfc822","size":1,"inner_email":)"
        R"({"subject":"","from":"","to":"","cc":"","date":"","html_body":"","text_body":"","attachments":[)";
  }
  // Each "]}}" closes, in order, an inner attachments array, its inner_email object and the
  // enclosing descriptor.
  for (int i = 0; i < levels; ++i) text += "]}}";
  return text + "]";
}

TEST(AttachmentListText, WritesFourKeysWithoutAnAttachedMessage) {
  EXPECT_EQ(write_attachment_list({}), "[]");
  EXPECT_EQ(write_attachment_list({plain_attachment()}),
            R"([{"id":"2","filename":"a.pdf","content_type":"application/pdf","size":10}])");
}

TEST(AttachmentListText, WritesAttachedMessagesInDeclarationOrder) {
  EXPECT_EQ(
      write_attachment_list({attached_message()}),
      R"([{"id":"3","filename":"fwd.eml","content_type":"message/rfc822","size":1234,"inner_email":)"
      R"({"subject":"Fwd","from":"A <a@b>","to":"B <b@c>","cc":"","date":"Mon, 1 Jan 2024 10:00:00 +0000",)"
      R"("html_body":"<p>x</p>","text_body":"x","attachments":)"
      R"([{"id":"2","filename":"a.pdf","content_type":"application/pdf","size":10}]}}])");
}

TEST(AttachmentListText, ReadsBackWhatItWrote) {
  const std::vector<AttachmentInfo> list = {plain_attachment(), attached_message()};
  auto read = read_attachment_info(write_attachment_list(list));
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, list);
}

TEST(AttachmentListText, NullAttachedMessageIsAbsentAndLeftOutWhenWrittenAgain) {
  auto read = read_attachment_info(
      R"([{"id":"2","filename":"a.pdf","content_type":"application/pdf","size":10,"inner_email":null}])");
  ASSERT_TRUE(read.has_value()) << read.error();
  EXPECT_EQ(*read, std::vector<AttachmentInfo>{plain_attachment()});
  // Writing again leaves the key out, so null and absence give the same text.
  EXPECT_EQ(write_attachment_list(*read), write_attachment_list({plain_attachment()}));
}

struct InfoTextCase {
  const char* label;
  std::string text;
  const char* error;  // nullptr: reads
};

class AttachmentListReading : public ::testing::TestWithParam<InfoTextCase> {};

TEST_P(AttachmentListReading, ReadsStrictly) {
  const auto& c = GetParam();
  auto read = read_attachment_info(c.text);
  if (c.error == nullptr) {
    EXPECT_TRUE(read.has_value()) << read.error();
  } else {
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), c.error);
  }
}

// Each column is the last character consumed. In the negative_size text, "-1" sits at characters
// 53 and 54, so the error is at column 54. For "1.5" the error is at 55, and for "12" with quotes
// at 56. Without size, the closing brace right after "t" is at 45.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttachmentListReading,
    ::testing::Values(
        InfoTextCase{
            "largest_size",
            R"([{"id":"1","filename":"f","content_type":"t","size":18446744073709551615}])",
            nullptr},
        InfoTextCase{"array_form", R"([["1","f","t",5,null]])", nullptr},
        InfoTextCase{"negative_size", R"([{"id":"1","filename":"f","content_type":"t","size":-1}])",
                     "invalid value: integer `-1`, expected u64 at line 1 column 54"},
        InfoTextCase{"fractional_size",
                     R"([{"id":"1","filename":"f","content_type":"t","size":1.5}])",
                     "invalid type: floating point `1.5`, expected u64 at line 1 column 55"},
        InfoTextCase{"size_as_text",
                     R"([{"id":"1","filename":"f","content_type":"t","size":"12"}])",
                     "invalid type: string \"12\", expected u64 at line 1 column 56"},
        InfoTextCase{"missing_size", R"([{"id":"1","filename":"f","content_type":"t"}])",
                     "missing field `size` at line 1 column 45"},
        InfoTextCase{
            "short_array", R"([["1","f","t",5]])",
            "invalid length 4, expected struct AttachmentInfo with 5 elements at line 1 column 16"},
        InfoTextCase{
            "inner_email_without_attachments",
            R"([{"id":"1","filename":"f","content_type":"t","size":1,"inner_email":)"
            R"({"subject":"","from":"","to":"","cc":"","date":"","html_body":"","text_body":""}}])",
            "missing field `attachments` at line 1 column 148"},
        InfoTextCase{"trailing_characters", "[]x", "trailing characters at line 1 column 3"}),
    [](const auto& info) { return std::string(info.param.label); });

// Each attached message adds three levels (its object, its attachment array, the attachment in
// it) to the outer list's one; 127 levels are read, a 128th is refused.
TEST(AttachmentListReading, StopsAtTheNestingLimit) {
  // 42 attached messages give 1 + 3 × 42 = 127 levels, while 43 give 130.
  auto deepest = read_attachment_info(nested_text(42));
  EXPECT_TRUE(deepest.has_value()) << deepest.error();
  auto too_deep = read_attachment_info(nested_text(43));
  ASSERT_FALSE(too_deep.has_value());
  // Only the message prefix is checked, because rfind from position 0 returns 0 exactly when the
  // error starts with it; the column is left open.
  EXPECT_EQ(too_deep.error().rfind("recursion limit exceeded at line 1 column ", 0), 0u)
      << too_deep.error();
}

// In the value form each object's keys come out sorted, so inner_email falls between id and size,
// and the plain attachment has no inner_email key at all.
TEST(AttachmentValueForm, SortsKeysAndLeavesOutAnAbsentAttachedMessage) {
  json::Object object;
  write_attachments_field(object, {plain_attachment(), attached_message()});
  EXPECT_EQ(
      json::write(object),
      R"({"attachments":[{"content_type":"application/pdf","filename":"a.pdf","id":"2","size":10},)"
      R"({"content_type":"message/rfc822","filename":"fwd.eml","id":"3","inner_email":)"
      R"({"attachments":[{"content_type":"application/pdf","filename":"a.pdf","id":"2","size":10}],)"
      R"("cc":"","date":"Mon, 1 Jan 2024 10:00:00 +0000","from":"A <a@b>","html_body":"<p>x</p>",)"
      R"("subject":"Fwd","text_body":"x","to":"B <b@c>"},"size":1234}]})");
}

struct DataCase {
  const char* value;
  const char* error;  // nullptr: reads
};

class OutgoingAttachments : public ::testing::TestWithParam<DataCase> {};

// Every passing case must read as the single attachment a.txt, text/plain, aGk=.
TEST_P(OutgoingAttachments, ReadsTheirThreeTexts) {
  auto value = json::parse(GetParam().value);
  ASSERT_TRUE(value.has_value());
  auto read = attachments_from_value(*value);
  if (GetParam().error == nullptr) {
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, (std::vector<AttachmentData>{{"a.txt", "text/plain", "aGk="}}));
  } else {
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), GetParam().error);
  }
}

// The extra "size" member is ignored, and the array form is read positionally. null and [5] fail
// before or at the first element, with no position.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutgoingAttachments,
    ::testing::Values(
        DataCase{
            R"([{"filename":"a.txt","content_type":"text/plain","data_base64":"aGk=","size":2}])",
            nullptr},
        DataCase{R"([["a.txt","text/plain","aGk="]])", nullptr},
        DataCase{R"([{"filename":"a.txt","content_type":"text/plain"}])",
                 "missing field `data_base64`"},
        DataCase{R"([["a.txt","text/plain"]])",
                 "invalid length 2, expected struct AttachmentData with 3 elements"},
        DataCase{R"(null)", "invalid type: null, expected a sequence"},
        DataCase{R"([5])", "invalid type: integer `5`, expected struct AttachmentData"}));

}  // namespace
}  // namespace tervalo

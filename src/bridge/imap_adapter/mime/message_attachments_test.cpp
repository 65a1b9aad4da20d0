// The attachment list of a parsed message: which parts are listed and under which names.
#include "bridge/imap_adapter/mime/message_attachments.hpp"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

// multipart/mixed of a text and the given part: part 0 is the container, 1 the text, 2 the part.
std::string message_with_part(const std::string& part) {
  // The part goes after the text part and before the closing boundary. In the flat part list it is
  // therefore index 2, after the multipart/mixed container (0) and the text (1), which is why
  // every listed case expects id "2".
  return "From: Eve <eve@example.org>\r\nTo: bob@example.org\r\nSubject: Outer\r\n"
         "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"b\"\r\n\r\n"
         "--b\r\nContent-Type: text/plain\r\n\r\nSee below.\r\n"
         "--b\r\n" +
         part + "\r\n--b--\r\n";
}

// A parse failure is recorded as a test failure and then yields an empty list. The caller's size
// checks fail on that list instead of dereferencing an empty optional.
std::vector<AttachmentInfo> attachments_of(const std::string& text) {
  auto message = MimeMessage::parse(text);
  EXPECT_TRUE(message.has_value());
  return message ? list_attachments(*message) : std::vector<AttachmentInfo>{};
}

// One parameterized case: the name gtest prints, the raw MIME part placed into the message, and
// the file name list_attachments should give it.
struct NamedPart {
  const char* name;
  std::string part;
  std::string filename;  // empty: the part is not listed
  // Makes gtest print only the case name in failure output rather than the whole part text.
  friend void PrintTo(const NamedPart& named, std::ostream* out) { *out << named.name; }
};

class AttachmentName : public ::testing::TestWithParam<NamedPart> {};

// An empty expected file name means the part must produce no entry at all. Otherwise exactly one
// entry must come back, with id "2" and the expected name.
TEST_P(AttachmentName, IsListedWithoutControlCharacters) {
  const auto attachments = attachments_of(message_with_part(GetParam().part));
  if (GetParam().filename.empty()) {
    EXPECT_TRUE(attachments.empty()) << attachments.size();
    return;
  }
  // ASSERT rather than EXPECT, so attachments[0] is never read when the list is empty.
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].id, "2");
  EXPECT_EQ(attachments[0].filename, GetParam().filename);
}

// A complete inner message with From and To but no Subject. Cases prepend their own Subject (and
// Date) lines, so the inner header varies while the body stays "The original.".
constexpr const char* kInnerMessage =
    "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\n\r\nThe original.\r\n";

// The control-character cases reach the name three ways: RFC 2231 percent-encoding, an encoded
// word in name=, and an encoded word in the subject. In each, the control characters become
// underscores, one per byte, so CRLF gives "__". Non-control characters such as the accented
// letter are kept. An attached message keeps its own file name; otherwise it is named after its
// trimmed subject plus ".eml", or "message.eml" when the subject is missing or blank. The final
// lambda names each instantiation after NamedPart::name.
INSTANTIATE_TEST_SUITE_P(
    Parts, AttachmentName,
    ::testing::Values(
        NamedPart{"an_rfc2231_name_cannot_carry_headers",
                  "Content-Type: application/pdf\r\nContent-Disposition: attachment; "
                  "filename*=utf-8''invoice.pdf%0D%0AContent-Type%3A%20text%2Fhtml%0D%0A%0D%0A%"
                  "3Ch1%3E\r\n"
                  "\r\n%PDF",
                  "invoice.pdf__Content-Type: text/html____<h1>"},
        NamedPart{"every_control_character_is_replaced",
                  "Content-Type: application/octet-stream\r\nContent-Disposition: attachment; "
                  "filename*=utf-8''a%01b%09c%1Fd%7Fe%C3%A9\r\n\r\nx",
                  "a_b_c_d_e\u00e9"},
        NamedPart{"an_encoded_word_name_cannot_carry_a_line_break",
                  "Content-Type: application/octet-stream; name=\"=?utf-8?q?x=0Ay.txt?=\"\r\n\r\nx",
                  "x_y.txt"},
        NamedPart{"a_named_attached_message_keeps_its_name",
                  "Content-Type: message/rfc822\r\nContent-Disposition: attachment; "
                  "filename=\"original.eml\"\r\n\r\nSubject: Figures\r\n" +
                      std::string(kInnerMessage),
                  "original.eml"},
        NamedPart{"an_unnamed_attached_message_is_named_after_its_subject",
                  "Content-Type: message/rfc822\r\n\r\nSubject:  Quarterly figures \r\n" +
                      std::string(kInnerMessage),
                  "Quarterly figures.eml"},
        NamedPart{"an_unnamed_attached_message_without_a_subject_is_message_eml",
                  "Content-Type: message/rfc822\r\n\r\n" + std::string(kInnerMessage),
                  "message.eml"},
        NamedPart{
            "an_unnamed_attached_message_with_a_blank_subject_is_message_eml",
            "Content-Type: message/rfc822\r\n\r\nSubject:   \r\n" + std::string(kInnerMessage),
            "message.eml"},
        NamedPart{
            "a_subject_cannot_carry_a_line_break_into_the_name",
            "Content-Type: message/rfc822\r\n\r\nSubject: =?utf-8?q?Report=0D=0AX-Evil=3A_1?=\r\n" +
                std::string(kInnerMessage),
            "Report__X-Evil: 1.eml"},
        NamedPart{"an_unnamed_picture_is_not_listed",
                  "Content-Type: image/png\r\nContent-Disposition: inline\r\n\r\nPNG", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// An attached message with no file name is still listed, and its entry carries a summary of the
// inner message.
TEST(AttachedMessage, WithoutANameIsListedWithItsSummary) {
  const auto attachments = attachments_of(message_with_part(
      "Content-Type: message/rfc822\r\n\r\nSubject: Undelivered\r\nDate: Tue, 02 Jan 2024 "
      "09:30:00 +0100\r\n" +
      std::string(kInnerMessage)));
  ASSERT_EQ(attachments.size(), 1u);
  EXPECT_EQ(attachments[0].content_type, "message/rfc822");
  // Only a non-zero size is required, not an exact byte count.
  EXPECT_GT(attachments[0].size, 0u);
  ASSERT_TRUE(attachments[0].inner_email.has_value());
  EXPECT_EQ(attachments[0].inner_email->subject, "Undelivered");
  // The inner From is expected in the "Name <address>" form.
  EXPECT_EQ(attachments[0].inner_email->from, "Ann <ann@example.org>");
  // The inner Date header is expected rewritten in ISO 8601 form with its offset kept.
  EXPECT_EQ(attachments[0].inner_email->date, "2024-01-02T09:30:00+01:00");
  // Checks containment rather than equality, so line endings around the inner body don't affect
  // the test.
  EXPECT_NE(attachments[0].inner_email->text_body.find("The original."), std::string::npos);
}

}  // namespace
}  // namespace tervalo

// The MIME message and envelope built for an outgoing mail, without any server.
#include "bridge/imap_adapter/sending/outgoing_message.hpp"

#include <gtest/gtest.h>

#include "bridge/imap_adapter/mime/mime_message.hpp"
#include "bridge/imap_adapter/sending/attachment_bytes.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

// A request that covers each address kind: a display name with a comma that must be quoted, an
// address without a name, non-ASCII text in a Cc name and the subject, a Bcc, and a body line
// starting with a dot.
SendRequest plain_request() {
  SendRequest request;
  request.from = {"Alice Example", "alice@example.test"};
  request.to = {{"Doe, John", "john@example.test"}, {"", "bare@example.test"}};
  request.cc = {{"Cé Cilia", "cc@example.test"}};
  request.bcc = {{"Hidden", "hidden@example.test"}};
  request.subject = "Grüße";
  request.text_body = "Hello\n.dot line\n";
  return request;
}

std::string header_block(const std::string& message) {
  // Keeps everything up to and including the CRLF of the last header line, cutting off the blank
  // line that ends the headers.
  return message.substr(0, message.find("\r\n\r\n") + 2);
}

// Bcc must appear neither in the headers nor anywhere in the text, yet its address is the last
// envelope recipient, after the two To and the one Cc addresses.
TEST(OutgoingMessage, QuotesNamesKeepsBccOutOfTheHeadersAndPutsEveryoneInTheEnvelope) {
  auto built = build_outgoing_message(plain_request());
  ASSERT_TRUE(built) << built.error();
  const std::string headers = header_block(built->text);
  EXPECT_NE(headers.find("From: Alice Example <alice@example.test>\r\n"), std::string::npos);
  EXPECT_NE(headers.find("\"Doe, John\" <john@example.test>"), std::string::npos) << headers;
  EXPECT_NE(headers.find("bare@example.test"), std::string::npos);
  EXPECT_EQ(headers.find("Bcc"), std::string::npos);
  EXPECT_EQ(built->text.find("hidden@example.test"), std::string::npos);
  // The header is spelled "Message-Id" in the output, and the id ends with the sender's domain.
  EXPECT_NE(headers.find("Message-Id: <"), std::string::npos) << headers;
  EXPECT_NE(headers.find("@example.test>\r\n"), std::string::npos);
  EXPECT_NE(headers.find("MIME-Version: 1.0\r\n"), std::string::npos);
  EXPECT_NE(headers.find("+0000\r\n"), std::string::npos) << "the date is written in UTC";
  EXPECT_EQ(built->envelope_sender, "alice@example.test");
  EXPECT_EQ(built->envelope_recipients,
            (std::vector<std::string>{"john@example.test", "bare@example.test", "cc@example.test",
                                      "hidden@example.test"}));

  // Parsing the text back checks that the encoded subject and the quoted name decode to their
  // original values.
  auto parsed = MimeMessage::parse(built->text);
  ASSERT_TRUE(parsed);
  EXPECT_STREQ(g_mime_message_get_subject(parsed->message()), "Grüße");
  InternetAddressList* to = g_mime_message_get_addresses(parsed->message(), GMIME_ADDRESS_TYPE_TO);
  ASSERT_EQ(internet_address_list_length(to), 2);
  EXPECT_STREQ(internet_address_get_name(internet_address_list_get_address(to, 0)), "Doe, John");
}

// The References text carries a CRLF and a Bcc line. Only the two message ids may reach the
// header, and "injected" must not appear anywhere in the headers.
TEST(OutgoingMessage, WritesReplyHeadersSoRepliesThread) {
  auto request = plain_request();
  request.in_reply_to = "<parent@example.test>";
  request.references = "<root@example.test> <parent@example.test>\r\nBcc: injected@example.test";
  auto built = build_outgoing_message(request);
  ASSERT_TRUE(built) << built.error();
  const std::string headers = header_block(built->text);
  EXPECT_NE(headers.find("In-Reply-To: <parent@example.test>\r\n"), std::string::npos) << headers;
  EXPECT_NE(headers.find("References: <root@example.test> <parent@example.test>"),
            std::string::npos)
      << headers;
  EXPECT_EQ(headers.find("injected"), std::string::npos);
}

// The first build has neither HTML nor attachments, so only multipart/alternative appears. The
// second adds HTML and three attachments so that multipart/mixed is needed.
TEST(OutgoingMessage, BuildsAlternativeAndMixedBodies) {
  auto request = plain_request();
  auto text_only = build_outgoing_message(request);
  ASSERT_TRUE(text_only);
  EXPECT_NE(text_only->text.find("multipart/alternative"), std::string::npos);
  EXPECT_EQ(text_only->text.find("text/html"), std::string::npos);
  EXPECT_EQ(text_only->text.find("multipart/mixed"), std::string::npos);

  request.html_body = "<p>Hello</p>";
  // These cover three attachment paths: binary data under a valid type, and an empty type that
  // falls back to text/plain with data lacking padding. The third is a message/rfc822 whose UTF-8
  // text must be kept verbatim.
  request.attachments = {
      {"report.pdf", "application/pdf", base64_encode("%PDF-1.4\x01\x02")},
      {"notes", "", "aGVsbG8"},
      {"fwd.eml", "message/rfc822", base64_encode("Subject: inner\r\n\r\nGr\xC3\xBC\xC3\x9F\r\n")}};
  auto mixed = build_outgoing_message(request);
  ASSERT_TRUE(mixed) << mixed.error();
  auto parsed = MimeMessage::parse(mixed->text);
  ASSERT_TRUE(parsed);
  const std::string& text = mixed->text;
  EXPECT_NE(text.find("multipart/mixed"), std::string::npos);
  EXPECT_LT(text.find("text/plain"), text.find("text/html"));
  EXPECT_NE(text.find("filename=report.pdf"), std::string::npos);
  EXPECT_NE(text.find("Content-Type: text/plain; charset=utf-8; name=notes"), std::string::npos)
      << "a type that does not parse falls back to text";
  EXPECT_NE(text.find("Content-Transfer-Encoding: 8bit"), std::string::npos);
  EXPECT_NE(text.find("Gr\xC3\xBC\xC3\x9F"), std::string::npos)
      << "the attached message is verbatim";
  // Only the attached message may carry the 8bit transfer encoding.
  for (const auto& part : parsed->parts()) {
    if (GMIME_IS_PART(part) &&
        g_mime_part_get_content_encoding(GMIME_PART(part)) == GMIME_CONTENT_ENCODING_8BIT) {
      EXPECT_STREQ(g_mime_content_type_get_mime_type(g_mime_object_get_content_type(part)),
                   "message/rfc822");
    }
  }
}

// One refused request: a test name, a change applied to plain_request, and the exact error
// expected.
struct RefusalCase {
  const char* name;
  void (*change)(SendRequest&);
  const char* error;
};

class RefusedRequest : public ::testing::TestWithParam<RefusalCase> {};

// Each case starts from the valid plain_request, so the error can come only from the one change.
TEST_P(RefusedRequest, FailsBeforeAnythingIsSent) {
  auto request = plain_request();
  GetParam().change(request);
  auto built = build_outgoing_message(request);
  ASSERT_FALSE(built);
  EXPECT_EQ(built.error(), GetParam().error);
}

// The final lambda turns each case's name field into the name of the test.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedRequest,
    ::testing::Values(
        RefusalCase{"sender_without_at", [](SendRequest& r) { r.from.email = "alice"; },
                    "Invalid from: Invalid input"},
        RefusalCase{"recipient_with_bad_user", [](SendRequest& r) { r.to[0].email = "a b@x.test"; },
                    "Invalid to: Invalid email user"},
        RefusalCase{"cc_with_bad_domain", [](SendRequest& r) { r.cc[0].email = "c@-x.test"; },
                    "Invalid cc: Invalid email domain"},
        RefusalCase{"bcc_name_with_line_break",
                    [](SendRequest& r) { r.bcc[0].name = "x\r\nBcc: y@z.test"; },
                    "Invalid bcc: Invalid input"},
        RefusalCase{"no_recipient_at_all",
                    [](SendRequest& r) { r.to.clear(), r.cc.clear(), r.bcc.clear(); },
                    "Build: missing destination address, invalid envelope"},
        RefusalCase{"attachment_with_line_breaks",
                    [](SendRequest& r) {
                      // The newline at index 4 is refused by every dialect. The reason shown comes
                      // from the last dialect tried: byte 10 at offset 4.
                      r.attachments = {{"a", "text/plain", "aGVs\nbG8="}};
                    },
                    "Attachment decode: Invalid symbol 10, offset 4."},
        RefusalCase{"attachment_name_with_line_breaks_that_would_rewrite_the_part",
                    [](SendRequest& r) {
                      // A name with CRLF could start new headers and a body inside the part, so it
                      // must fail before decoding. The expected text shows CR and LF escaped.
                      r.attachments = {{"invoice.pdf\r\nContent-Type: text/html\r\n\r\n<h1>x",
                                        "application/pdf", "aGk="}};
                    },
                    "Invalid attachment name: \"invoice.pdf\\r\\nContent-Type: "
                    "text/html\\r\\n\\r\\n<h1>x\" "
                    "contains a line break or another control character"},
        RefusalCase{"later_attachment_name_with_other_control_characters",
                    [](SendRequest& r) {
                      // The first attachment is valid. The second fails on its name even though
                      // its data is not Base64 either, because the name is checked first; DEL is
                      // shown as "\x7f" and tab as "\t".
                      r.attachments = {{"a.txt", "text/plain", "aGk="},
                                       {"b\x01\t\x7F.txt", "text/plain", "not base64"}};
                    },
                    "Invalid attachment name: \"b\\x01\\t\\x7f.txt\" "
                    "contains a line break or another control character"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same bytes are written once in each of the four dialects, and their Base64 uses both symbols
// that differ between the alphabets.
TEST(AttachmentBytes, TakesTheFourBase64DialectsInTurn) {
  const std::string bytes = "\xFB\xFF\xBF?";
  for (const char* text : {"+/+/Pw==", "+/+/Pw", "-_-_Pw==", "-_-_Pw"}) {
    auto decoded = decode_attachment_data(text);
    ASSERT_TRUE(decoded) << text;
    EXPECT_EQ(*decoded, bytes) << text;
  }
  // '+' belongs only to the standard alphabet and '_' only to the URL-safe one, so no dialect
  // accepts both.
  EXPECT_FALSE(decode_attachment_data("+_"));
  // A trailing newline is outside every alphabet, so padded text carried with a line end is
  // refused.
  EXPECT_FALSE(decode_attachment_data("aGVsbG8=\n"));
}

}  // namespace
}  // namespace tervalo

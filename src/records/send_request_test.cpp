/*
 * Checks read_send_request against the page's usual message object and a table of altered
 * variants, each expected to read or to fail with one exact description. The variants are made by
 * text substitution on the usual object, so each differs from a known-good message only in the
 * members it names. The array-form cases trace how each length meets the three kinds of field
 * presence.
 */
#include "records/send_request.hpp"

#include <gtest/gtest.h>

#include "json/json_parse.hpp"

namespace tervalo {
namespace {

// The object the page's IMAP client sends, without attachments.
constexpr std::string_view kUsual =
    R"({"from":{"name":"Me","email":"me@example.org"},"to":[{"name":"","email":"you@example.org"}],)"
    R"("cc":[],"bcc":[],"subject":"Hi","text_body":"Hello","html_body":"<p>Hello</p>",)"
    R"("save_to_sent":true,"sign_message":false,"encrypt_message":false})";

// The object with more members before its closing brace.
std::string with_members(std::string_view members) {
  // Inserting at size minus one puts the members just before the final closing brace, so they must
  // start with a comma.
  std::string out(kUsual);
  out.insert(out.size() - 1, members);
  return out;
}

std::string with(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  // Only the first occurrence is replaced, so the from text must be distinct enough to pick the
  // intended member.
  out.replace(out.find(from), from.size(), to);
  return out;
}

// The array form: the values in declaration order, the first `count` of the 13.
std::string array_of(std::size_t count) {
  // There are fourteen values, one more than the record has fields, so array_of(14) covers the
  // too-long case. The thirteenth, true for encrypt_message, tells a full array from one whose
  // flags were defaulted.
  const char* values[] = {R"({"name":"Me","email":"me@example.org"})",
                          "[]",
                          "[]",
                          "[]",
                          R"("Hi")",
                          R"("Hello")",
                          R"("")",
                          "[]",
                          "null",
                          "null",
                          "true",
                          "false",
                          "true",
                          "null"};
  std::string text = "[";
  for (std::size_t i = 0; i < count; ++i) text += std::string(i == 0 ? "" : ",") + values[i];
  return text + "]";
}

json::Result<SendRequest> read(const std::string& text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value.has_value()) << text;
  // A parse failure is recorded as a test failure, and a default-constructed Value is read instead
  // so the case still yields a result.
  return read_send_request(value ? *value : json::Value());
}

TEST(SendRequestReading, ReadsThePagesUsualObjectWithDefaults) {
  auto request = read(std::string(kUsual));
  // The usual object leaves out attachments, in_reply_to and references, which read as empty and
  // absent.
  ASSERT_TRUE(request.has_value()) << request.error();
  EXPECT_EQ(request->from, (Address{"Me", "me@example.org"}));
  EXPECT_EQ(request->to, std::vector<Address>{(Address{"", "you@example.org"})});
  EXPECT_TRUE(request->attachments.empty());
  EXPECT_FALSE(request->in_reply_to.has_value());
  EXPECT_FALSE(request->references.has_value());
  EXPECT_TRUE(request->save_to_sent);
  EXPECT_FALSE(request->sign_message);
}

struct FaultCase {
  const char* label;
  std::string msg;
  const char* fault;  // nullptr: reads
};

class SendRequestFaults : public ::testing::TestWithParam<FaultCase> {};

// The fault text is what follows "invalid send params: " in the send command's answer.
TEST_P(SendRequestFaults, NamesTheFirstFault) {
  const auto& c = GetParam();
  auto request = read(c.msg);
  if (c.fault == nullptr) {
    EXPECT_TRUE(request.has_value()) << request.error();
  } else {
    ASSERT_FALSE(request.has_value());
    EXPECT_EQ(request.error(), c.fault);
  }
}

// The cases trace the ordering rules. Keys are visited in byte order, so "cc" fails before "to".
// Values are checked before missing keys, so a bad "to" wins over a missing "from". Of several
// missing keys, the first declared is named. In the array form, 11 values read because both
// trailing flags are defaulted, while 10 fail on the required save_to_sent. 8 and 7 both report 8,
// because the optional in_reply_to at position 8 is the first field that cannot default.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendRequestFaults,
    ::testing::Values(
        FaultCase{"extra_keys_ignored", with(kUsual, "{", R"({"account_id":"x","priority":1,)"),
                  nullptr},
        FaultCase{"defaulted_keys_missing",
                  with(kUsual, R"(,"sign_message":false,"encrypt_message":false)", ""), nullptr},
        FaultCase{"null_in_reply_to", with_members(R"(,"in_reply_to":null,"references":"<a@b>")"),
                  nullptr},
        FaultCase{"empty_to", with(kUsual, R"([{"name":"","email":"you@example.org"}])", "[]"),
                  nullptr},
        FaultCase{"missing_save_to_sent", with(kUsual, R"(,"save_to_sent":true)", ""),
                  "missing field `save_to_sent`"},
        FaultCase{"null_attachments", with_members(R"(,"attachments":null)"),
                  "invalid type: null, expected a sequence"},
        FaultCase{"null_sign_message",
                  with(kUsual, R"("sign_message":false)", R"("sign_message":null)"),
                  "invalid type: null, expected a boolean"},
        FaultCase{"first_missing_in_declaration_order",
                  with(with(kUsual, R"("from":{"name":"Me","email":"me@example.org"},)", ""),
                       R"("subject":"Hi",)", ""),
                  "missing field `from`"},
        FaultCase{
            "keys_visited_in_byte_order",
            with(with(kUsual, R"("to":[{"name":"","email":"you@example.org"}])", R"("to":"x")"),
                 R"("cc":[])", R"("cc":5)"),
            "invalid type: integer `5`, expected a sequence"},
        FaultCase{"wrong_value_before_missing_key",
                  with(with(kUsual, R"("from":{"name":"Me","email":"me@example.org"},)", ""),
                       R"("to":[{"name":"","email":"you@example.org"}])", R"("to":"x")"),
                  "invalid type: string \"x\", expected a sequence"},
        FaultCase{"from_as_text",
                  with(kUsual, R"({"name":"Me","email":"me@example.org"})", R"("me@example.org")"),
                  "invalid type: string \"me@example.org\", expected struct Address"},
        FaultCase{"from_without_name", with(kUsual, R"("name":"Me",)", ""), "missing field `name`"},
        FaultCase{"attachment_without_data",
                  with_members(R"(,"attachments":[{"filename":"a","content_type":"t"}])"),
                  "missing field `data_base64`"},
        FaultCase{"null_msg", "null", "invalid type: null, expected struct SendRequest"},
        FaultCase{"text_msg", R"("hi")",
                  "invalid type: string \"hi\", expected struct SendRequest"},
        FaultCase{"array_of_13", array_of(13), nullptr},
        FaultCase{"array_of_11", array_of(11), nullptr},
        FaultCase{"array_of_10", array_of(10),
                  "invalid length 10, expected struct SendRequest with 13 elements"},
        FaultCase{"array_of_8", array_of(8),
                  "invalid length 8, expected struct SendRequest with 13 elements"},
        FaultCase{"array_of_7", array_of(7),
                  "invalid length 8, expected struct SendRequest with 13 elements"},
        FaultCase{"array_of_14", array_of(14),
                  "invalid length 14, expected fewer elements in array"}),
    [](const auto& info) { return std::string(info.param.label); });

// Eleven values stop after save_to_sent, which is true there. The two flags keep their false
// defaults, and the thirteenth value is what sets encrypt_message.
TEST(SendRequestReading, ArrayFormDefaultsTheTrailingFlags) {
  auto request = read(array_of(11));
  ASSERT_TRUE(request.has_value()) << request.error();
  EXPECT_TRUE(request->save_to_sent);
  EXPECT_FALSE(request->sign_message);
  EXPECT_FALSE(request->encrypt_message);
  auto full = read(array_of(13));
  ASSERT_TRUE(full.has_value());
  EXPECT_TRUE(full->encrypt_message);
}

}  // namespace
}  // namespace tervalo

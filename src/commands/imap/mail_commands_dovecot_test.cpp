// The thirteen mail commands as the page invokes them: through the real dispatcher, with
// accounts added by imap_add_account, against a private Dovecot and the loopback SMTP peer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "json/json_parse.hpp"
#include "json/json_reader.hpp"
#include "json/json_write.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/keyring_peer.hpp"
#include "peers/smtp/smtp_peer.hpp"
#include "tests/command_runner.hpp"
#include "tests/temp_dir.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

using KeyOrders = std::vector<std::vector<std::string>>;

// Every object's keys in the order the answer writes them, objects in depth-first order.
void collect_key_orders(json::Reader& reader, KeyOrders& orders) {
  // Recurses by token type: an object records its keys, an array recurses into each element, and
  // any other value is skipped whole.
  const json::Token token = reader.peek().value();
  if (token == json::Token::object) {
    reader.begin_object().value();
    // An index is kept rather than a reference because the nested calls grow `orders` and may
    // reallocate it. Reserving the slot before recursing puts an outer object's entry ahead of its
    // nested objects' entries.
    const std::size_t slot = orders.size();
    orders.emplace_back();
    std::string_view key;
    while (reader.next_key(key).value()) {
      // Each key is recorded before its value is walked, so a nested object's keys land in a later
      // slot.
      orders[slot].emplace_back(key);
      collect_key_orders(reader, orders);
    }
  } else if (token == json::Token::array) {
    reader.begin_array().value();
    while (reader.next_element().value()) collect_key_orders(reader, orders);
  } else {
    reader.skip_value().value();
  }
}

// For `{"b":{"a":1},"c":[{"d":2}]}` this yields `[["b","c"],["a"],["d"]]`: the outer object takes
// slot 0, the object under b takes slot 1, and the object in c's array takes slot 2.
KeyOrders key_orders(const std::string& answer) {
  json::Reader reader(answer);
  KeyOrders orders;
  collect_key_orders(reader, orders);
  return orders;
}

// Checks the objects at every depth. std::is_sorted compares std::string byte by byte, so "cc"
// must come before "date" and "Z" before "a".
void expect_keys_ascending(const std::string& answer) {
  for (const auto& keys : key_orders(answer)) {
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << answer;
  }
}

// Quotes and escapes `text` as a JSON string, so user names and passwords can be spliced into the
// hand-built records.
std::string json_text(std::string_view text) {
  return json::write(json::Value(text));
}

// On a parse failure this marks the test failed but still returns a default Value. Callers can go
// on and report their own, more specific mismatch.
json::Value parsed(const std::string& answer) {
  auto value = json::parse(answer);
  EXPECT_TRUE(value.has_value()) << answer;
  return value ? std::move(*value) : json::Value();
}

// The text under `key` of every summary in a listing.
std::vector<std::string> each(std::string_view key, const std::string& summaries) {
  // A non-array answer, such as an error text, yields an empty list, which the callers' equality
  // checks then report. Every summary in an array must carry `key`.
  std::vector<std::string> texts;
  const json::Value list = parsed(summaries);
  if (!list.is_array()) return texts;
  for (const auto& summary : list.as_array()) texts.push_back(summary.find(key)->as_string());
  return texts;
}

// A minimal single-part message. Only the subject varies, so listings and searches can tell the
// messages apart by it.
std::string message_with_subject(const std::string& subject) {
  return "From: Ann <ann@example.org>\r\nTo: bob@example.org\r\nSubject: " + subject +
         "\r\nDate: Mon, 01 Jan 2024 10:00:00 +0000\r\n\r\nHello.\r\n";
}

// multipart/mixed holding a text and a PDF: part 0 is the container, 1 the text, 2 the PDF.
constexpr const char* kPdfBytes = "%PDF-1.4\n%fake\n%%EOF\n";
// The PDF part is base64-encoded, so the attachment commands' base64 answers can be compared
// directly with base64_encode(kPdfBytes).
std::string message_with_pdf() {
  return "From: Carl <carl@example.org>\r\nTo: bob@example.org\r\nSubject: With PDF\r\n"
         "Date: Tue, 02 Jan 2024 09:30:00 +0100\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/mixed; boundary=\"mix\"\r\n\r\n"
         "--mix\r\nContent-Type: text/plain; charset=utf-8\r\n\r\nSee the report.\r\n"
         "--mix\r\nContent-Type: application/pdf\r\n"
         "Content-Disposition: attachment; filename=\"report.pdf\"\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         base64_encode(kPdfBytes) + "\r\n--mix--\r\n";
}

// A bounce: part 0 the report, 1 its text, 2 the delivery status, 3 the returned message
// without a file name, and 4 a file whose name decodes into line breaks and headers.
std::string bounce_with_hostile_name() {
  // The last file name uses percent-encoding in the `filename*` form. Once decoded it holds a CR
  // LF followed by a header line, and the listing must not hand that on as a line break.
  return "From: MAILER-DAEMON@example.org\r\nTo: bob@example.org\r\nSubject: Undelivered\r\n"
         "Date: Tue, 02 Jan 2024 09:30:00 +0100\r\nMIME-Version: 1.0\r\n"
         "Content-Type: multipart/report; report-type=delivery-status; boundary=\"r\"\r\n\r\n"
         "--r\r\nContent-Type: text/plain\r\n\r\nYour message could not be delivered.\r\n"
         "--r\r\nContent-Type: message/delivery-status\r\n\r\nAction: failed\r\n\r\n"
         "--r\r\nContent-Type: message/rfc822\r\n\r\n"
         "From: Bob <bob@example.org>\r\nTo: nobody@example.org\r\nSubject: Quarterly figures\r\n"
         "\r\nThe figures.\r\n"
         "--r\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; "
         "filename*=utf-8''invoice.pdf%0D%0AContent-Type%3A%20text%2Fhtml\r\n"
         "Content-Transfer-Encoding: base64\r\n\r\n" +
         base64_encode(kPdfBytes) + "\r\n--r--\r\n";
}

// Each test gets a private data folder, a check of the shared keyring peer, and a fresh command
// runner on top of the Dovecot fixture.
class MailCommandsDovecot : public test::DovecotTest {
 protected:
  void SetUp() override {
    test::DovecotTest::SetUp();
    const auto& keyring = test::KeyringPeer::shared();
    // If the shared keyring peer has no bus address, the test stops here and reports the peer's
    // own start failure.
    ASSERT_FALSE(keyring.bus_address().empty()) << keyring.start_failure();
    // XDG_DATA_HOME is set before the runner is made, so whatever the runner keeps under the data
    // home lands in this test's temporary folder.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    runner_.emplace();
  }

  // The record of an account of the Dovecot user `user`, sending through `smtp_port`.
  std::string account_config(const std::string& user, const std::string& password,
                             std::uint16_t smtp_port = 1) {
    // The record carries no id, so `imap_add_account` assigns one. The default SMTP port 1 serves
    // the tests that never send; only the send tests pass a live peer's port.
    return R"({"name":"Dovecot","email":)" + json_text(user + "@localhost") +
           R"(,"imap_host":"localhost","imap_port":)" + std::to_string(peer().port()) +
           R"(,"smtp_host":"localhost","smtp_port":)" + std::to_string(smtp_port) +
           R"(,"username":)" + json_text(user) + R"(,"password":)" + json_text(password) + "}";
  }

  // The loopback SMTP peer, taking the tester's login and delivering into Dovecot.
  test::SmtpPeerOptions smtp_options() {
    // The peer reuses Dovecot's TLS certificate, key and login, and delivers accepted mail through
    // Dovecot's LMTP socket. A sent message can therefore be read back through the IMAP commands.
    test::SmtpPeerOptions options;
    options.certificate = peer().directory() / "tls" / "localhost.pem";
    options.key = peer().directory() / "tls" / "localhost.key";
    options.lmtp = peer().lmtp_socket();
    options.login_user = peer().user();
    options.login_password = peer().password();
    return options;
  }

  // Returns the account id that `imap_add_account` assigned, for splicing into later arguments.
  std::string add_tester(std::uint16_t smtp_port = 1) {
    return runner_->add_account(account_config(peer().user(), peer().password(), smtp_port));
  }

  // A fresh mailbox holding the messages with UIDs 1, 2, ... in order.
  void fill(const std::string& mailbox, const std::vector<std::string>& messages) {
    // An ASSERT in a void helper returns only from the helper, so the caller keeps running and a
    // failed fill also shows up as later mismatches.
    ASSERT_TRUE(peer().create_mailbox(mailbox));
    for (const auto& message : messages) ASSERT_TRUE(peer().save_message(mailbox, message));
  }

  std::string invoke(std::string_view name, const std::string& args) {
    return runner_->invoke(name, args);
  }

  testing::TempDir data_;
  std::optional<testing::CommandRunner> runner_;  // made once the test's folders are set
};

// PrintTo names a failing case by `name` instead of dumping its four raw pointers.
struct ArgumentFault {
  const char* name;
  const char* command;
  const char* args;
  const char* answer;
  friend void PrintTo(const ArgumentFault& fault, std::ostream* out) { *out << fault.name; }
};

class MailCommandArguments : public MailCommandsDovecot,
                             public ::testing::WithParamInterface<ArgumentFault> {};

// "ACCOUNT" in the arguments stands for a known account, so the answers show that the
// arguments are judged before the account is looked up, and the message after it.
TEST_P(MailCommandArguments, AreJudgedInTheirOrder) {
  std::string args = GetParam().args;
  // Only the first "ACCOUNT" is replaced, and 7 is that word's length. Cases without the
  // placeholder never add an account, so their lookups run against an empty map.
  if (auto at = args.find("ACCOUNT"); at != std::string::npos) args.replace(at, 7, add_tester());
  EXPECT_EQ(invoke(GetParam().command, args), GetParam().answer);
}

// The expected texts show the order of the checks. A wrong key type is refused even for the
// unknown account "nope". `imap_send_message` looks up the account before parsing `msg`, so an
// empty msg for "nope" gets "account not found", while a known account gets the send-parameter
// errors.
INSTANTIATE_TEST_SUITE_P(
    Cases, MailCommandArguments,
    ::testing::Values(
        ArgumentFault{
            "get_message_without_uid", "imap_get_message",
            R"({"accountId":"nope","mailbox":"INBOX"})",
            "error: invalid args `uid` for command `imap_get_message`: command imap_get_message "
            "missing required key uid"},
        ArgumentFault{
            "uid_as_number", "imap_get_message",
            R"({"accountId":"nope","mailbox":"INBOX","uid":42})",
            "error: invalid args `uid` for command `imap_get_message`: invalid type: integer `42`, "
            "expected a string"},
        ArgumentFault{
            "uids_holding_a_number", "imap_delete_messages_batch",
            R"({"accountId":"ACCOUNT","mailbox":"INBOX","uids":["1",2]})",
            "error: invalid args `uids` for command `imap_delete_messages_batch`: invalid type: "
            "integer `2`, expected a string"},
        ArgumentFault{
            "null_query", "imap_search_messages", R"({"accountId":"ACCOUNT","q":null})",
            "error: invalid args `q` for command `imap_search_messages`: invalid type: null, "
            "expected a string"},
        ArgumentFault{"send_for_an_unknown_account", "imap_send_message",
                      R"({"accountId":"nope","msg":{}})", "error: account not found"},
        ArgumentFault{
            "send_without_save_to_sent", "imap_send_message",
            R"({"accountId":"ACCOUNT","msg":{"from":{"name":"","email":"a@b"},"to":[],"cc":[],)"
            R"("bcc":[],"subject":"","text_body":"","html_body":""}})",
            "error: invalid send params: missing field `save_to_sent`"},
        ArgumentFault{
            "send_of_null", "imap_send_message", R"({"accountId":"ACCOUNT","msg":null})",
            "error: invalid send params: invalid type: null, expected struct SendRequest"}),
    [](const ::testing::TestParamInfo<ArgumentFault>& info) {
      // The case name becomes the test name's suffix, so gtest needs it to hold only letters,
      // digits and underscores.
      return std::string(info.param.name);
    });

TEST_F(MailCommandsDovecot, EveryCommandAnswersAnUnknownAccountAsNotFound) {
  // One real account keeps the map from being empty, so each not-found answer comes from the id
  // lookup itself.
  add_tester();
  // Each entry pairs a command with its arguments after the account id. "{}" marks the one command
  // that needs nothing but the id.
  const std::vector<std::pair<std::string, std::string>> commands = {
      {"imap_list_mailboxes", "{}"},
      {"imap_list_messages", R"("mailbox":"INBOX")"},
      {"imap_get_message", R"("mailbox":"INBOX","uid":"1")"},
      {"imap_set_flags", R"("mailbox":"INBOX","uid":"1","flags":[])"},
      {"imap_delete_message", R"("mailbox":"INBOX","uid":"1")"},
      {"imap_delete_messages_batch", R"("mailbox":"INBOX","uids":[])"},
      {"imap_move_message", R"("mailbox":"INBOX","uid":"1","target":"Trash")"},
      {"imap_move_messages_batch", R"("mailbox":"INBOX","uids":["1"],"target":"Trash")"},
      {"imap_set_flags_batch", R"("mailbox":"INBOX","uids":["1"],"flags":["Seen"])"},
      {"imap_send_message", R"("msg":{})"},
      {"imap_search_messages", R"("q":"x")"},
      {"imap_get_attachment", R"("mailbox":"INBOX","uid":"1","partId":"raw")"},
      {"imap_get_attachments_batch", R"("mailbox":"INBOX","uid":"1","partIds":["1"])"},
  };
  for (const auto& [command, rest] : commands) {
    // For imap_get_message this builds {"accountId":"Nope","mailbox":"INBOX","uid":"1"}.
    std::string args =
        rest == "{}" ? R"({"accountId":"Nope"})" : R"({"accountId":"Nope",)" + rest + "}";
    EXPECT_EQ(invoke(command, args), "error: account not found") << command;
  }
  // An empty list of part ids needs no account at all.
  EXPECT_EQ(invoke("imap_get_attachments_batch",
                   R"({"accountId":"Nope","mailbox":"INBOX","uid":"1","partIds":[]})"),
            R"({"attachments":[]})");
}

TEST_F(MailCommandsDovecot, ReadingCommandsAnswerTheirRecordsWithKeysInByteOrder) {
  // The three messages get UIDs 1, 2 and 3 in order. UID 2 is the one carrying the PDF.
  fill("Reading",
       {message_with_subject("first"), message_with_pdf(), message_with_subject("third")});
  const std::string account = add_tester();
  const std::string in_reading = R"({"accountId":")" + account + R"(","mailbox":"Reading")";

  const std::string mailboxes =
      invoke("imap_list_mailboxes", R"({"accountId":")" + account + R"("})");
  expect_keys_ascending(mailboxes);
  EXPECT_EQ(
      key_orders(mailboxes).at(0),
      (std::vector<std::string>{"children", "mailbox_type", "name", "path", "total", "unseen"}));
  // The expected record pins every field of the new mailbox's entry, zero counts included, exactly
  // as the listing writes it.
  EXPECT_NE(
      mailboxes.find(
          R"({"children":[],"mailbox_type":"folder","name":"Reading","path":"Reading","total":0,"unseen":0})"),
      std::string::npos)
      << mailboxes;

  // With limit 2 the listing answers the two highest UIDs, newest first: 3 then 2. Without a limit
  // it answers all three, again in descending order.
  const std::string summaries = invoke("imap_list_messages", in_reading + R"(,"limit":2})");
  expect_keys_ascending(summaries);
  EXPECT_EQ(each("uid", summaries), (std::vector<std::string>{"3", "2"}));
  EXPECT_EQ(key_orders(summaries).at(0),
            (std::vector<std::string>{"cc", "date", "flags", "from", "has_attachments", "mailbox",
                                      "preview", "size", "subject", "to", "uid"}));
  EXPECT_EQ(each("uid", invoke("imap_list_messages", in_reading + "}")),
            (std::vector<std::string>{"3", "2", "1"}));

  // UID 2 is the multipart message. Its PDF is part 2 and is the only attachment listed; its text
  // part becomes text_body instead.
  const std::string detail = invoke("imap_get_message", in_reading + R"(,"uid":"2"})");
  expect_keys_ascending(detail);
  EXPECT_EQ(
      key_orders(detail).at(0),
      (std::vector<std::string>{"attachments", "bcc", "cc", "date", "flags", "from", "headers",
                                "html_body", "mailbox", "subject", "text_body", "to", "uid"}));
  const json::Value message = parsed(detail);
  ASSERT_EQ(message.find("attachments")->as_array().size(), 1u) << detail;
  EXPECT_EQ(message.find("attachments")->as_array()[0].find("id")->as_string(), "2");
  EXPECT_EQ(message.find("cc")->as_array().size(), 0u);
  EXPECT_EQ(message.find("text_body")->as_string(), "See the report.");
  // A UID the mailbox lacks answers an error that names it, not an empty record.
  EXPECT_EQ(invoke("imap_get_message", in_reading + R"(,"uid":"42"})"), "error: UID 42 not found");

  // With field subject and mailbox Reading, "third" matches only UID 3.
  const std::string hits =
      invoke("imap_search_messages", R"({"accountId":")" + account +
                                         R"(","q":"third","field":"subject","mailbox":"Reading"})");
  expect_keys_ascending(hits);
  EXPECT_EQ(each("uid", hits), (std::vector<std::string>{"3"}));
  // The same query with null field and mailbox is accepted. It finds nothing because the matching
  // message exists only in Reading.
  EXPECT_EQ(invoke("imap_search_messages",
                   R"({"accountId":")" + account + R"(","q":"third","field":null,"mailbox":null})"),
            "[]")
      << "without a mailbox the search goes to INBOX";
}

TEST_F(MailCommandsDovecot, AttachmentCommandsAnswerPartsInBase64) {
  fill("Parts", {message_with_pdf()});
  const std::string account = add_tester();
  const std::string in_parts = R"({"accountId":")" + account + R"(","mailbox":"Parts","uid":"1")";
  const std::string pdf = base64_encode(kPdfBytes);
  // The size is the decoded byte count of kPdfBytes, not the length of its base64 text.
  const std::string pdf_size = std::to_string(std::string_view(kPdfBytes).size());

  EXPECT_EQ(invoke("imap_get_attachment", in_parts + R"(,"partId":"2"})"),
            R"({"data_base64":")" + pdf + R"(","size":)" + pdf_size + "}");
  // A non-numeric part id is refused as invalid. "+07" parses as the number 7 and reaches the part
  // lookup, which names part 7 in its error.
  EXPECT_EQ(invoke("imap_get_attachment", in_parts + R"(,"partId":"x"})"),
            "error: invalid part_id");
  EXPECT_EQ(invoke("imap_get_attachment", in_parts + R"(,"partId":"+07"})"),
            "error: part 7 not found");

  // The batch fails no single part. The duplicate "2" is answered twice, and "9", "x" and the
  // empty id each get an empty entry of size 0, all in request order.
  const std::string pdf_entry =
      R"({"data_base64":")" + pdf + R"(","part_id":"2","size":)" + pdf_size + "}";
  EXPECT_EQ(
      invoke("imap_get_attachments_batch", in_parts + R"(,"partIds":["2","2","9","x",""]})"),
      R"({"attachments":[)" + pdf_entry + "," + pdf_entry +
          R"(,{"data_base64":"","part_id":"9","size":0},{"data_base64":"","part_id":"x","size":0},)"
          R"({"data_base64":"","part_id":"","size":0}]})");
  // "raw" gets an empty entry in the batch as well.
  EXPECT_EQ(invoke("imap_get_attachments_batch", in_parts + R"(,"partIds":["raw"]})"),
            R"({"attachments":[{"data_base64":"","part_id":"raw","size":0}]})");
  // A UID that does not exist fails the whole batch with a parse error, unlike an unknown part id.
  EXPECT_EQ(
      invoke("imap_get_attachments_batch",
             R"({"accountId":")" + account + R"(","mailbox":"Parts","uid":"9","partIds":["1"]})"),
      "error: failed to parse message");
}

// The batch runs its own session and answers the cause alone, where the backend's operations
// name the step ("IMAP login: ", "IMAP connect: ").
TEST_F(MailCommandsDovecot, AReturnedMessageIsListedAndNoNameCarriesALineBreak) {
  fill("Bounces", {bounce_with_hostile_name()});
  const std::string account = add_tester();
  const std::string detail = invoke(
      "imap_get_message", R"({"accountId":")" + account + R"(","mailbox":"Bounces","uid":"1"})");
  const json::Value message = parsed(detail);
  ASSERT_TRUE(message.is_object()) << detail;
  const auto& attachments = message.find("attachments")->as_array();
  // Only two entries: part 3, the returned message, and part 4, the file. The report's text (part
  // 1) and delivery status (part 2) are not listed as attachments.
  ASSERT_EQ(attachments.size(), 2u) << detail;
  EXPECT_EQ(attachments[0].find("id")->as_string(), "3");
  // The returned message has no file name, so its name is built from its inner subject plus
  // ".eml".
  EXPECT_EQ(attachments[0].find("filename")->as_string(), "Quarterly figures.eml");
  EXPECT_EQ(attachments[0].find("content_type")->as_string(), "message/rfc822");
  ASSERT_NE(attachments[0].find("inner_email"), nullptr) << detail;
  EXPECT_EQ(attachments[0].find("inner_email")->find("subject")->as_string(), "Quarterly figures");
  EXPECT_EQ(attachments[1].find("id")->as_string(), "4");
  // The name decodes to "invoice.pdf", CR, LF, then "Content-Type: text/html". The CR and the LF
  // each become an underscore, so the name keeps its text but loses its line break.
  EXPECT_EQ(attachments[1].find("filename")->as_string(), "invoice.pdf__Content-Type: text/html");
}

TEST_F(MailCommandsDovecot, TheBatchAnswersSessionErrorsWithoutTheStep) {
  // Dovecot refuses this password, so the batch's own login fails. Its answer carries only the
  // server's cause, with no "IMAP login: " prefix.
  const std::string refused = runner_->add_account(account_config(peer().user(), "wrong password"));
  EXPECT_EQ(
      invoke("imap_get_attachments_batch",
             R"({"accountId":")" + refused + R"(","mailbox":"INBOX","uid":"1","partIds":["1"]})"),
      "error: no response: Authentication failed.");
  // A record with no host gets no further than name resolution, and the answer again shows the
  // cause alone.
  const std::string hostless = runner_->add_account(R"({"username":"u","password":"p"})");
  EXPECT_EQ(
      invoke("imap_get_attachments_batch",
             R"({"accountId":")" + hostless + R"(","mailbox":"INBOX","uid":"1","partIds":["1"]})"),
      "error: could not resolve to any address");
}

TEST_F(MailCommandsDovecot, ChangeCommandsAnswerNullAndChangeTheMailboxes) {
  fill("Changes",
       {message_with_subject("a"), message_with_subject("b"), message_with_subject("c"),
        message_with_subject("d"), message_with_subject("e"), message_with_subject("f")});
  ASSERT_TRUE(peer().create_mailbox("Moved"));
  const std::string account = add_tester();
  const std::string in_changes = R"({"accountId":")" + account + R"(","mailbox":"Changes")";

  // Every change command answers the JSON text "null" on success.
  EXPECT_EQ(invoke("imap_set_flags", in_changes + R"(,"uid":"1","flags":["Seen","Flagged"]})"),
            "null");
  EXPECT_EQ(invoke("imap_set_flags_batch", in_changes + R"(,"uids":["2","3"],"flags":["Seen"]})"),
            "null");
  const json::Value listed = parsed(invoke("imap_list_messages", in_changes + "}"));
  ASSERT_TRUE(listed.is_array());
  std::map<std::string, std::string> flags;
  for (const auto& summary : listed.as_array())
    flags[summary.find("uid")->as_string()] = json::write(*summary.find("flags"));
  // The listing does not fix the order of the flags, so both orders pass.
  EXPECT_TRUE(flags["1"] == R"(["Seen","Flagged"])" || flags["1"] == R"(["Flagged","Seen"])")
      << flags["1"];
  EXPECT_EQ(flags["3"], R"(["Seen"])");
  // UID 4 was not touched by either flag command, so it lists no flags.
  EXPECT_EQ(flags["4"], "[]");

  EXPECT_EQ(invoke("imap_delete_message", in_changes + R"(,"uid":"1"})"), "null");
  EXPECT_EQ(invoke("imap_delete_messages_batch", in_changes + R"(,"uids":["2","3"]})"), "null");
  EXPECT_EQ(invoke("imap_move_message", in_changes + R"(,"uid":"4","target":"Moved"})"), "null");
  EXPECT_EQ(invoke("imap_move_messages_batch", in_changes + R"(,"uids":["5"],"target":"Moved"})"),
            "null");
  // Deleting 1, 2 and 3 and moving 4 and 5 leaves only UID 6 in Changes, while Moved receives two
  // messages.
  EXPECT_EQ(peer().uids("Changes"), (std::vector<std::uint32_t>{6}));
  EXPECT_EQ(peer().uids("Moved").size(), 2u);
  // A move to a mailbox that does not exist fails at the copy step, and the error carries that
  // step's prefix.
  EXPECT_TRUE(invoke("imap_move_message", in_changes + R"(,"uid":"6","target":"Nowhere"})")
                  .starts_with("error: COPY: "));
}

TEST_F(MailCommandsDovecot, AnAttachmentNameWithALineBreakIsRefusedAndNothingIsSent) {
  test::SmtpPeer smtp(smtp_options());
  const std::string sender = add_tester(smtp.port());
  auto send = [&](const std::string& subject, const std::string& filename) {
    const std::string message =
        R"({"from":{"name":"Tester","email":"tester@localhost"},"to":[{"name":"","email":"other@localhost"}],)"
        R"("cc":[],"bcc":[],"subject":)" +
        json_text(subject) +
        R"(,"text_body":"Hi.","html_body":"",)"
        R"("attachments":[{"filename":)" +
        json_text(filename) +
        R"(,"content_type":"application/pdf","data_base64":"aGk="}],"save_to_sent":false})";
    return invoke("imap_send_message",
                  R"({"accountId":")" + sender + R"(","msg":)" + message + "}");
  };

  // The name with CR LF is refused, and the error echoes it with the control characters escaped.
  EXPECT_EQ(send("hostile", "invoice.pdf\r\nContent-Type: text/html\r\n\r\n<h1>Pay here</h1>"),
            "error: Invalid attachment name: \"invoice.pdf\\r\\nContent-Type: text/html\\r\\n\\r\\n"
            "<h1>Pay here</h1>\" contains a line break or another control character");
  // The ordinary name goes through, so the peer's first delivered message must be this one.
  EXPECT_EQ(send("ordinary", "invoice.pdf"), "null");
  const auto delivered = smtp.message(1);
  ASSERT_TRUE(delivered.has_value());
  EXPECT_NE(delivered->content.find("Subject: ordinary"), std::string::npos) << delivered->content;
  // Exactly one delivery, so the refused message was stopped before any SMTP exchange.
  EXPECT_EQ(smtp.message_count(), 1) << "the refused message never reached the server";
}

TEST_F(MailCommandsDovecot, ASentMessageLandsInTheRecipientsInboxAndInSent) {
  test::SmtpPeer smtp(smtp_options());
  const std::string sender = add_tester(smtp.port());
  // The recipient account logs in as the Dovecot user "other", so its INBOX can be read through
  // the same commands.
  const std::string recipient = runner_->add_account(account_config("other", "other-pw"));

  const std::string message =
      R"({"from":{"name":"Tester","email":"tester@localhost"},"to":[{"name":"Other","email":"other@localhost"}],)"
      R"("cc":[],"bcc":[],"subject":"Sent through the page","text_body":"Hi.","html_body":"",)"
      R"("attachments":[{"filename":"a.txt","content_type":"text/plain","data_base64":"aGk="}],"save_to_sent":true})";
  EXPECT_EQ(
      invoke("imap_send_message", R"({"accountId":")" + sender + R"(","msg":)" + message + "}"),
      "null");
  // The peer holding message 1 shows the send was accepted before the mailboxes are read back.
  ASSERT_TRUE(smtp.message(1).has_value());

  const std::string inbox =
      invoke("imap_list_messages", R"({"accountId":")" + recipient + R"(","mailbox":"INBOX"})");
  EXPECT_EQ(each("subject", inbox), (std::vector<std::string>{"Sent through the page"})) << inbox;
  // With save_to_sent true, the sender's Sent mailbox holds a copy that still reports its
  // attachment.
  const std::string sent =
      invoke("imap_list_messages", R"({"accountId":")" + sender + R"(","mailbox":"Sent"})");
  EXPECT_EQ(each("subject", sent), (std::vector<std::string>{"Sent through the page"})) << sent;
  const json::Value copy = parsed(sent);
  ASSERT_TRUE(copy.is_array() && !copy.as_array().empty());
  EXPECT_EQ(copy.as_array()[0].find("has_attachments")->as_bool(), true);
}

TEST_F(MailCommandsDovecot, ASendWhoseCopyCannotBeSavedSaysWhyBesideItsSuccess) {
  // Submission takes a password that the IMAP server refuses, so only the copy fails.
  test::SmtpPeerOptions options;
  options.certificate = peer().directory() / "tls" / "localhost.pem";
  options.key = peer().directory() / "tls" / "localhost.key";
  options.login_user = peer().user();
  // The SMTP peer accepts this password while Dovecot refuses it.
  options.login_password = "not the IMAP password";
  test::SmtpPeer smtp(options);
  // The account gives this same password to both servers.
  const std::string sender =
      runner_->add_account(account_config(peer().user(), "not the IMAP password", smtp.port()));

  const std::string answer = invoke(
      "imap_send_message",
      R"({"accountId":")" + sender +
          R"(","msg":{"from":{"name":"","email":"tester@localhost"},"to":[{"name":"","email":"x@localhost"}],)"
          R"("cc":[],"bcc":[],"subject":"No copy","text_body":"Hi.","html_body":"","save_to_sent":true}})");
  // The message was delivered even though the answer goes on to report a failure.
  ASSERT_TRUE(smtp.message(1).has_value()) << answer;
  const json::Value outcome = parsed(answer);
  ASSERT_TRUE(outcome.is_object()) << answer;
  // The answer holds only `sent_copy_error`, and that text keeps the "IMAP login: " step prefix
  // that the attachment batch leaves out.
  ASSERT_EQ(outcome.as_object().size(), 1u) << answer;
  const json::Value* why = outcome.find("sent_copy_error");
  ASSERT_TRUE(why && why->is_string()) << answer;
  EXPECT_TRUE(why->as_string().starts_with("IMAP login: no response: ")) << answer;
}

}  // namespace
}  // namespace tervalo

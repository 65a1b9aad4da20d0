// Flags, deletion, moves, search and sending against a private Dovecot and the loopback SMTP
// peer, which delivers to Dovecot's LMTP so sent mail lands in the recipient's INBOX.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <cstdlib>
#include <sstream>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/sending/send_debug_log.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/run_process.hpp"
#include "peers/smtp/smtp_peer.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

// The subject is also used in Message-ID and body, so each message the fixture saves is distinct.
std::string message_with_subject(const std::string& subject) {
  return "From: Ann <ann@example.org>\r\nTo: tester@localhost\r\nSubject: " + subject +
         "\r\nMessage-ID: <" + subject + "@example.org>\r\n\r\nBody of " + subject + "\r\n";
}

class MessageChangesDovecot : public test::DovecotTest {
 protected:
  // The base SetUp starts the peer first, because port and credentials come from it. Both adapters
  // share one config, and the second only loses its host.
  void SetUp() override {
    test::DovecotTest::SetUp();
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    AccountConfig config;
    config.id = "changes-account";
    config.imap_host = "localhost";
    config.imap_port = peer().port();
    config.username = peer().user();
    config.password = peer().password();
    adapter_ = connection_params_from_config(config, runtime_);
    // An adapter that cannot connect: what it answers shows that nothing was sent.
    config.imap_host.reset();
    unreachable_ = connection_params_from_config(config, runtime_);
  }

  // The operation is spawned on the runtime's io and the caller blocks on the future. get()
  // rethrows any exception thrown inside the coroutine.
  template <class T>
  T run(asio::awaitable<T> operation) {
    return asio::co_spawn(runtime_.io(), std::move(operation), asio::use_future).get();
  }

  // A fresh mailbox holding `count` messages with UIDs 1..count.
  void fill(const std::string& mailbox, int count) {
    ASSERT_TRUE(peer().create_mailbox(mailbox));
    for (int i = 1; i <= count; ++i) {
      ASSERT_TRUE(peer().save_message(mailbox, message_with_subject(mailbox + std::to_string(i))));
    }
  }

  // The adapter is bypassed so the flags come straight from the server's storage. The text after
  // the first ':' is trimmed of blanks and newlines; for a line "flags: \Seen" followed by a
  // newline the result is "\Seen".
  std::string flags_of(const std::string& mailbox, std::uint32_t uid) {
    auto fetched = test::run_process(
        {"doveadm", "-c", (peer().directory() / "dovecot.conf").string(), "fetch", "-u",
         peer().user(), "flags", "mailbox", mailbox, "uid", std::to_string(uid)});
    std::string flags = fetched.output.substr(fetched.output.find(':') + 1);
    while (!flags.empty() && (flags.front() == ' ')) flags.erase(0, 1);
    while (!flags.empty() && (flags.back() == '\n' || flags.back() == ' ')) flags.pop_back();
    return flags;
  }

  // The SMTP peer shows Dovecot's certificate, which the trust file of the suite accepts.
  test::SmtpPeerOptions smtp_beside_dovecot() {
    test::SmtpPeerOptions options;
    options.certificate = peer().directory() / "tls" / "localhost.pem";
    options.key = peer().directory() / "tls" / "localhost.key";
    return options;
  }

  testing::TempDir data_;
  Runtime runtime_{2, 2};
  ImapAdapter adapter_;
  ImapAdapter unreachable_;
};

// set_flags replaces the flags already on the message, so the earlier \Flagged \Answered are gone.
// The batch lists UIDs out of order, UID 3 stays untouched, and an empty list clears every flag.
TEST_F(MessageChangesDovecot, FlagsReplaceTheWholeSetOfOneOrManyMessages) {
  fill("Flags", 4);
  ASSERT_TRUE(peer().add_flags("Flags", 1, "\\Flagged \\Answered"));
  auto single = run(adapter_.set_flags("Flags", "1", {"Seen"}));
  ASSERT_TRUE(single) << single.error();
  EXPECT_EQ(flags_of("Flags", 1), "\\Seen");

  auto batch = run(adapter_.set_flags_batch("Flags", {"4", "2", "1"}, {"Flagged", "$Label1"}));
  ASSERT_TRUE(batch) << batch.error();
  for (std::uint32_t uid : {1u, 2u, 4u}) EXPECT_EQ(flags_of("Flags", uid), "\\Flagged $Label1");
  EXPECT_EQ(flags_of("Flags", 3), "");

  auto cleared = run(adapter_.set_flags("Flags", "1", {}));
  ASSERT_TRUE(cleared) << cleared.error();
  EXPECT_EQ(flags_of("Flags", 1), "");
}

// Message 4 already carries \Deleted from elsewhere, yet it survives the deletion of 1 and 2.
TEST_F(MessageChangesDovecot, DeletionExpungesOnlyTheGivenMessages) {
  fill("Delete", 4);
  // Another client marked message 4 and has not expunged it yet.
  ASSERT_TRUE(peer().add_flags("Delete", 4, "\\Deleted"));
  auto deleted = run(adapter_.delete_messages("Delete", {"1", "2"}));
  ASSERT_TRUE(deleted) << deleted.error();
  EXPECT_EQ(peer().uids("Delete"), (std::vector<std::uint32_t>{3, 4}));
  auto one = run(adapter_.delete_message("Delete", "3"));
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(peer().uids("Delete"), (std::vector<std::uint32_t>{4}));
}

// The blank in "Sent Items" must be quoted to reach the server. A missing target fails at COPY and
// leaves the source as it was, while a missing source already fails at SELECT.
TEST_F(MessageChangesDovecot, MovesToANameWithABlankAndRefusesAMissingTarget) {
  fill("Source", 3);
  ASSERT_TRUE(peer().create_mailbox("Sent Items"));
  auto moved = run(adapter_.move_messages("Source", {"1", "3"}, "Sent Items"));
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_EQ(peer().uids("Source"), (std::vector<std::uint32_t>{2}));
  EXPECT_EQ(peer().uids("Sent Items").size(), 2u);

  auto missing = run(adapter_.move_message("Source", "2", "No Such Box"));
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().starts_with("COPY: no response: ")) << missing.error();
  EXPECT_EQ(peer().uids("Source"), (std::vector<std::uint32_t>{2}));

  auto wrong_source = run(adapter_.move_message("Nowhere", "2", "Source"));
  ASSERT_FALSE(wrong_source);
  EXPECT_TRUE(wrong_source.error().starts_with("SELECT: no response: ")) << wrong_source.error();
}

// unreachable_ has no host, so any error other than "IMAP connect" proves the check ran before
// connecting. Empty batches succeed without connecting, and a valid single deletion does reach the
// connect step.
TEST_F(MessageChangesDovecot, PageInputIsCheckedBeforeAnyConnection) {
  auto bad_uid = run(unreachable_.set_flags("INBOX", "1 2", {"Seen"}));
  EXPECT_EQ(bad_uid.error(), "invalid uid: 1 2");
  auto bad_flag = run(unreachable_.set_flags_batch("INBOX", {"1"}, {"Seen)"}));
  EXPECT_EQ(bad_flag.error(), "invalid flag: Seen)");
  auto bad_move = run(unreachable_.move_messages("INBOX", {"1", "x"}, "Trash"));
  EXPECT_EQ(bad_move.error(), "invalid uid: x");
  auto literal = run(unreachable_.search_messages(SearchQuery{"UNSEEN {5}", {}, "raw"}));
  EXPECT_TRUE(literal.error().starts_with("SEARCH: unsupported search criteria"))
      << literal.error();
  for (auto empty : {run(unreachable_.set_flags_batch("INBOX", {}, {"Seen"})),
                     run(unreachable_.delete_messages("INBOX", {})),
                     run(unreachable_.move_messages("INBOX", {}, "Trash"))}) {
    EXPECT_TRUE(empty) << "an empty batch needs no connection";
  }
  auto connects = run(unreachable_.delete_message("INBOX", "1"));
  EXPECT_TRUE(connects.error().starts_with("IMAP connect: ")) << connects.error();
}

// Message 2 is flagged and unseen, and message 3 is flagged but seen, so only 2 matches the raw
// query. The subject search spans two mailboxes and finds one hit.
TEST_F(MessageChangesDovecot, SearchAnswersSummariesOfTheHits) {
  fill("Search", 3);
  ASSERT_TRUE(peer().add_flags("Search", 2, "\\Flagged"));
  ASSERT_TRUE(peer().add_flags("Search", 3, "\\Flagged \\Seen"));
  auto flagged = run(adapter_.search_messages(SearchQuery{"UNSEEN FLAGGED", {"Search"}, "raw"}));
  ASSERT_TRUE(flagged) << flagged.error();
  ASSERT_EQ(flagged->size(), 1u);
  EXPECT_EQ((*flagged)[0].uid, "2");
  EXPECT_EQ((*flagged)[0].mailbox, "Search");
  EXPECT_EQ((*flagged)[0].subject, "Search2");

  auto by_subject =
      run(adapter_.search_messages(SearchQuery{"Search3", {"Search", "INBOX"}, "subject"}));
  ASSERT_TRUE(by_subject) << by_subject.error();
  ASSERT_EQ(by_subject->size(), 1u);
  EXPECT_EQ((*by_subject)[0].uid, "3");

  auto none =
      run(adapter_.search_messages(SearchQuery{"nothing like this", {"Search"}, std::nullopt}));
  ASSERT_TRUE(none) << none.error();
  EXPECT_TRUE(none->empty());
  EXPECT_EQ(flags_of("Search", 1), "") << "searching never marks a message read";
}

// Bcc addresses must reach the SMTP envelope but never the message text. The display name with a
// comma must be quoted in the header, and the sent copy must land in "Sent" with one trace line.
TEST_F(MessageChangesDovecot, SendsWithAttachmentAndBccAndSavesTheCopyToTheMailboxMarkedSent) {
  auto options = smtp_beside_dovecot();
  options.lmtp = peer().lmtp_socket();
  test::SmtpPeer smtp(options);
  adapter_.smtp_host = "localhost";
  adapter_.smtp_port = smtp.port();
  adapter_.smtp_username = test::SmtpPeer::user();
  adapter_.smtp_password = test::SmtpPeer::password();
  // Counted before sending, because LMTP delivery adds the message to this same INBOX.
  const auto before = peer().uids("INBOX").size();

  SendRequest request;
  request.from = {"Tess Tester", "tester@localhost"};
  request.to = {{"Doe, John", peer().user() + "@localhost"}};
  request.bcc = {{"Hidden", "hidden@localhost"}};
  request.subject = "Report attached";
  request.text_body = "See the attachment.\n";
  request.html_body = "<p>See the attachment.</p>";
  request.attachments = {{"report.txt", "text/plain", base64_encode("line one\nline two\n")}};
  request.in_reply_to = "<parent@example.org>";
  request.save_to_sent = true;
  auto sent = run(adapter_.send_message(request));
  ASSERT_TRUE(sent) << sent.error();
  EXPECT_EQ(sent->sent_copy_error, std::nullopt);

  auto spooled = smtp.message(1);
  ASSERT_TRUE(spooled);
  EXPECT_EQ(spooled->rcpt_tos,
            (std::vector<std::string>{peer().user() + "@localhost", "hidden@localhost"}));
  const std::string headers = spooled->content.substr(0, spooled->content.find("\r\n\r\n"));
  EXPECT_EQ(headers.find("Bcc"), std::string::npos) << headers;
  EXPECT_EQ(spooled->content.find("hidden@localhost"), std::string::npos);
  EXPECT_NE(headers.find("\"Doe, John\""), std::string::npos) << headers;
  EXPECT_NE(headers.find("In-Reply-To: <parent@example.org>"), std::string::npos) << headers;
  EXPECT_NE(spooled->content.find("filename=report.txt"), std::string::npos);
  EXPECT_EQ(peer().uids("INBOX").size(), before + 1) << "delivered to the recipient's INBOX";

  EXPECT_EQ(testing::read_file(send_debug_log_file()), "[save-to-sent] OK: Sent\n");
  EXPECT_EQ(peer().uids("Sent").size(), 1u);
}

// Only the IMAP password is wrong, so sending over SMTP works while saving the copy fails at
// login. The trace must show the error but not the password. Spoiling the SMTP password afterwards
// makes the send itself fail with a 535.
TEST_F(MessageChangesDovecot, AFailedSaveToSentIsTracedAndTheSendStillSucceeds) {
  test::SmtpPeer smtp(smtp_beside_dovecot());
  adapter_.smtp_host = "localhost";
  adapter_.smtp_port = smtp.port();
  adapter_.smtp_username = test::SmtpPeer::user();
  adapter_.smtp_password = test::SmtpPeer::password();
  adapter_.password = "wrong";
  SendRequest request;
  request.from = {"", "tester@localhost"};
  request.to = {{"", "someone@localhost"}};
  request.subject = "x";
  request.save_to_sent = true;
  auto sent = run(adapter_.send_message(request));
  ASSERT_TRUE(sent) << sent.error();
  ASSERT_TRUE(sent->sent_copy_error);
  EXPECT_TRUE(sent->sent_copy_error->starts_with("IMAP login: ")) << *sent->sent_copy_error;
  const std::string trace = testing::read_file(send_debug_log_file());
  EXPECT_EQ(trace, "[save-to-sent] connect failed: " + *sent->sent_copy_error + "\n");
  EXPECT_EQ(trace.find("wrong"), std::string::npos);

  adapter_.smtp_password = "not the password";
  auto refused = run(adapter_.send_message(request));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("SMTP send: AUTH PLAIN: 535")) << refused.error();
}

}  // namespace
}  // namespace tervalo

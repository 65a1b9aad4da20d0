// The IMAP operations against a private Dovecot: listing with the message cache, reading whole
// messages and their parts, and the error texts of each step.
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "bridge/imap_adapter/cache/message_cache_jobs.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/run_process.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

// Binary mode keeps the fixture's line endings byte for byte, so the message is saved exactly as
// written.
std::string fixture(const std::string& name) {
  std::ifstream in(std::filesystem::path(TERVALO_SOURCE_DIR) /
                       "src/bridge/imap_adapter/operations/testdata" / name,
                   std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// UIDs in answer order, so a test checks both the content and the newest-first order.
std::vector<std::string> uids_of(const std::vector<MessageSummary>& summaries) {
  std::vector<std::string> uids;
  for (const auto& summary : summaries) uids.push_back(summary.uid);
  return uids;
}

class ImapAdapterDovecot : public test::DovecotTest {
 protected:
  // XDG_DATA_HOME is set to the test's own temporary folder before the adapter is built.
  void SetUp() override {
    test::DovecotTest::SetUp();
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    AccountConfig config;
    config.id = "dovecot-account";
    config.imap_host = "localhost";
    config.imap_port = peer().port();
    config.username = peer().user();
    config.password = peer().password();
    // The adapter is built from the peer's port and credentials, and tests later change its fields
    // directly (password, port).
    adapter_ = connection_params_from_config(config, runtime_);
  }

  template <class T>
  T run(asio::awaitable<T> operation) {
    // Blocks the test thread until the coroutine finishes on the runtime's io context, and returns
    // its result.
    return asio::co_spawn(runtime_.io(), std::move(operation), asio::use_future).get();
  }

  // Dovecot writes every command of later sessions to DIR/rawlog/<user>/*.in.
  std::filesystem::path start_command_log() {
    const auto folder = peer().directory() / "rawlog" / peer().user();
    std::filesystem::create_directories(folder);
    // The log folder tree is given to nobody:nogroup before Dovecot is told to write there.
    test::run_process({"chown", "-R", "nobody:nogroup", (peer().directory() / "rawlog").string()});
    const auto config = peer().directory() / "dovecot.conf";
    // `%u` puts each user's session logs in a folder of its own, the one returned.
    std::ofstream(config, std::ios::app)
        << "rawlog_dir = " << (peer().directory() / "rawlog").string() << "/%u\n";
    test::run_process({"doveadm", "-c", config.string(), "reload"});
    // The reload takes effect some time later: sessions log once one started after it does.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         !has_logged_session(folder) && std::chrono::steady_clock::now() < deadline;) {
      // Each listing opens a fresh session. After 30 seconds without a log the folder is returned
      // anyway, and the later log checks then fail.
      run(adapter_.list_mailboxes());
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return folder;
  }

  static bool has_logged_session(const std::filesystem::path& folder) {
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      // Any `.in` file shows that one session was logged.
      if (entry.path().extension() == ".in") return true;
    }
    return false;
  }

  // Dovecot may write a session's log a little after answering, so the line is waited for.
  static bool was_logged(const std::filesystem::path& folder, const std::string& command) {
    // Polls every 50 ms for up to 10 seconds. A command counts only if a logged line equals it
    // exactly.
    for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);;) {
      const auto commands = logged_commands(folder);
      if (std::find(commands.begin(), commands.end(), command) != commands.end()) return true;
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }

  // The command lines of every logged session, in file name (time) order.
  static std::vector<std::string> logged_commands(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().extension() == ".in") files.push_back(entry.path());
    }
    // Sorting by path orders the files by name.
    std::sort(files.begin(), files.end());
    std::vector<std::string> commands;
    for (const auto& file : files) {
      std::ifstream in(file);
      std::string line;
      while (std::getline(in, line)) {
        // Drops the CR of a CRLF line ending, so logged lines compare equal to plain command text.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // For "12.5 a3 SELECT Listing" the second space follows the tag, leaving "SELECT Listing".
        // Lines with fewer than two spaces are skipped.
        const auto tag = line.find(' ', line.find(' ') + 1);  // after the time stamp and the tag
        if (tag != std::string::npos) commands.push_back(line.substr(tag + 1));
      }
    }
    return commands;
  }

  testing::TempDir data_;
  Runtime runtime_{2, 2};
  ImapAdapter adapter_;
};

// Three saved copies get UIDs 1 to 3. With a limit of 2 the page holds the newest two, newest
// first.
TEST_F(ImapAdapterDovecot, ListingFetchesNewHeadersIncrementallyAndFollowsTheServer) {
  ASSERT_TRUE(peer().create_mailbox("Listing"));
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(peer().save_message("Listing", fixture("plain.eml")));
  const auto log = start_command_log();

  auto first = run(adapter_.list_messages("Listing", std::nullopt, 2));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(uids_of(*first), (std::vector<std::string>{"3", "2"}));
  EXPECT_EQ((*first)[0].subject, "Plain hello");
  EXPECT_EQ((*first)[0].from, (std::vector<Address>{{"Ann Example", "ann@example.org"}}));
  // The summary fetch uses BODY.PEEK, so listing leaves the messages unread.
  const auto& flags = (*first)[0].flags;  // listing never sets \Seen
  EXPECT_EQ(std::find(flags.begin(), flags.end(), "Seen"), flags.end())
      << ::testing::PrintToString(flags);
  // With nothing cached, the first fetch starts at UID 1.
  EXPECT_TRUE(was_logged(
      log,
      "UID FETCH 1:* (UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])"))
      << ::testing::PrintToString(logged_commands(log));

  // Elsewhere: one message flagged, one expunged, one arrives.
  ASSERT_TRUE(peer().add_flags("Listing", 2, "\\Flagged"));
  // UID 3 is expunged and the new message gets UID 4. The next fetch starts one above the cached
  // highest UID 3.
  ASSERT_TRUE(peer().expunge("Listing", 3));
  ASSERT_TRUE(peer().save_message("Listing", fixture("alternative.eml")));
  auto second = run(adapter_.list_messages("Listing", std::nullopt, 50));
  ASSERT_TRUE(second.has_value()) << second.error();
  // UID 3 is gone because the UID SEARCH ALL result leaves it out, and UID 2 shows the flag
  // through the FLAGS refresh.
  EXPECT_EQ(uids_of(*second), (std::vector<std::string>{"4", "2", "1"}));
  const auto& flagged = (*second)[1].flags;
  EXPECT_NE(std::find(flagged.begin(), flagged.end(), "Flagged"), flagged.end())
      << ::testing::PrintToString(flagged);
  EXPECT_TRUE(was_logged(
      log,
      "UID FETCH 4:* (UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])"))
      << ::testing::PrintToString(logged_commands(log));

  // A renumbered mailbox starts over.
  ASSERT_TRUE(peer().set_uid_validity("Listing", 12345));
  // The cache still holds the old validity. After the listing it holds 12345, and the three
  // current messages are fetched again from scratch.
  const MailboxState before = load_mailbox_state("dovecot-account", "Listing");
  EXPECT_NE(before.uid_validity, 12345u);
  auto third = run(adapter_.list_messages("Listing", std::nullopt, 50));
  ASSERT_TRUE(third.has_value()) << third.error();
  EXPECT_EQ(load_mailbox_state("dovecot-account", "Listing").uid_validity, 12345u);
  EXPECT_EQ(third->size(), 3u);
}

// 2345 summaries exceed the batch size of 1000, so they are stored as 1000, 1000 and 345.
TEST_F(ImapAdapterDovecot, AMailboxLargerThanOneBatchIsStoredWholeAndKeptInStep) {
  // More messages than one stored batch holds, so the answer is stored in several.
  constexpr std::uint32_t kCount = 2345;
  std::vector<std::string> messages;
  for (std::uint32_t n = 1; n <= kCount; ++n) {
    messages.push_back("From: Ann <ann@example.org>\r\nSubject: Number " + std::to_string(n) +
                       "\r\n\r\nBody\r\n");
  }
  ASSERT_TRUE(peer().create_mailbox("Large"));
  ASSERT_TRUE(peer().write_maildir_messages("Large", messages));

  auto first = run(adapter_.list_messages("Large", std::nullopt, 3));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_EQ(uids_of(*first), (std::vector<std::string>{"2345", "2344", "2343"}));
  // The stored highest UID covers the whole answer, not just the three-message page.
  EXPECT_EQ(load_mailbox_state("dovecot-account", "Large").highest_uid, kCount);

  // Elsewhere: a message of the first batch flagged, one of the second expunged.
  ASSERT_TRUE(peer().add_flags("Large", 17, "\\Flagged"));
  ASSERT_TRUE(peer().expunge("Large", 1500));
  // A limit of kCount returns all 2344 remaining messages.
  auto second = run(adapter_.list_messages("Large", std::nullopt, kCount));
  ASSERT_TRUE(second.has_value()) << second.error();
  ASSERT_EQ(second->size(), kCount - 1);
  EXPECT_EQ(second->back().uid, "1");
  // Newest first, UIDs 2345 down to 18 come before UID 17, minus the expunged 1500. That makes
  // 2327 entries, which equals kCount - 1 - 17.
  const auto& seventeenth = (*second)[kCount - 1 - 17];
  ASSERT_EQ(seventeenth.uid, "17");
  // Exactly one flag: the backslash is dropped and no Seen was set by listing.
  EXPECT_EQ(seventeenth.flags, (std::vector<std::string>{"Flagged"}));
  // UIDs 2345 to 1502 fill the first 844 places, so 1501 sits at index 844 and the expunged 1500
  // is skipped for 1499.
  EXPECT_EQ((*second)[kCount - 1501].uid, "1501");
  EXPECT_EQ((*second)[kCount - 1501 + 1].uid, "1499");
}

TEST_F(ImapAdapterDovecot, MailboxesListWithDecodedNamesAndTypes) {
  // The non-ASCII name is stored in the modified UTF-7 spelling checked below.
  ASSERT_TRUE(peer().create_mailbox("Entwürfe"));
  ASSERT_TRUE(peer().create_mailbox("Regeln"));
  auto mailboxes = run(adapter_.list_mailboxes());
  ASSERT_TRUE(mailboxes.has_value()) << mailboxes.error();
  std::map<std::string, std::pair<std::string, std::string>> by_path;
  for (const auto& mailbox : *mailboxes)
    by_path[mailbox.path] = {mailbox.name, mailbox.mailbox_type};
  // The path keeps the server's encoded spelling, while the name is decoded. A drafts mailbox is
  // recognised under this German name.
  EXPECT_EQ(by_path["Entw&APw-rfe"], (std::pair<std::string, std::string>{"Entwürfe", "drafts"}));
  EXPECT_EQ(by_path["INBOX"].second, "inbox");
  EXPECT_EQ(by_path["Sent"].second, "sent");
  EXPECT_EQ(by_path["Trash"].second, "trash");
  EXPECT_EQ(by_path["Junk"].second, "junk");
  EXPECT_EQ(by_path["Regeln"].second, "folder");
}

TEST_F(ImapAdapterDovecot, AWrongPasswordIsRefusedAtLogin) {
  // The server answers LOGIN with NO, which produces the login prefix with the client's "no
  // response" text.
  adapter_.password = "wrong";
  auto mailboxes = run(adapter_.list_mailboxes());
  ASSERT_FALSE(mailboxes.has_value());
  EXPECT_TRUE(mailboxes.error().starts_with("IMAP login: no response: ")) << mailboxes.error();
}

TEST_F(ImapAdapterDovecot, AMissingMailboxFailsAtSelect) {
  // SELECT of a mailbox that does not exist fails before any fetch is sent.
  auto listed = run(adapter_.list_messages("Nowhere", std::nullopt, 50));
  ASSERT_FALSE(listed.has_value());
  EXPECT_TRUE(listed.error().starts_with("SELECT: no response: ")) << listed.error();
}

TEST_F(ImapAdapterDovecot, AMessageWithAPdfIsReadWithItsPartNumbersAndCachedAfterwards) {
  ASSERT_TRUE(peer().create_mailbox("Pdf"));
  ASSERT_TRUE(peer().save_message("Pdf", fixture("pdf_attachment.eml")));
  // The mailbox is listed before the message is opened.
  ASSERT_TRUE(run(adapter_.list_messages("Pdf", std::nullopt, 50)).has_value());

  auto message = run(adapter_.get_message("Pdf", "1"));
  ASSERT_TRUE(message.has_value()) << message.error();
  EXPECT_EQ(message->subject, "Report with PDF");
  EXPECT_EQ(message->cc, (std::vector<Address>{{"Dora", "dora@example.org"}}));
  EXPECT_EQ(message->text_body, "See the report.");
  EXPECT_EQ(message->html_body, "<p>See the <i>report</i>.</p>");
  ASSERT_EQ(message->attachments.size(), 1u);
  // The attachment id is the part number that get_attachment accepts below.
  EXPECT_EQ(message->attachments[0].id, "4");
  EXPECT_EQ(message->attachments[0].filename, "report.pdf");
  EXPECT_EQ(message->attachments[0].content_type, "application/pdf");
  const std::string pdf = "%PDF-1.4\n%fake pdf for tests\n%%EOF\n";
  EXPECT_EQ(message->attachments[0].size, pdf.size());

  auto content = run(adapter_.get_attachment("Pdf", "1", "4"));
  ASSERT_TRUE(content.has_value()) << content.error();
  EXPECT_EQ(*content, pdf);
  // "+04" is read as part 4, part 0 yields empty content, 5 is past the last part, and "RAW" is
  // not the case-sensitive "raw".
  EXPECT_EQ(run(adapter_.get_attachment("Pdf", "1", "+04")).value_or(""), pdf);
  EXPECT_EQ(run(adapter_.get_attachment("Pdf", "1", "0")).value_or("x"), "");
  EXPECT_EQ(run(adapter_.get_attachment("Pdf", "1", "5")).error(), "part 5 not found");
  EXPECT_EQ(run(adapter_.get_attachment("Pdf", "1", "RAW")).error(), "invalid part_id");
  auto raw = run(adapter_.get_attachment("Pdf", "1", "raw"));
  ASSERT_TRUE(raw.has_value());
  EXPECT_NE(raw->find("Subject: Report with PDF"), std::string::npos);

  // The second opening answers from the cache: with a wrong password nothing could be fetched.
  adapter_.password = "wrong";
  auto cached = run(adapter_.get_message("Pdf", "1"));
  ASSERT_TRUE(cached.has_value()) << cached.error();
  EXPECT_EQ(cached->attachments, message->attachments);
  // The cached copy carries the same attachments and an empty Bcc list.
  EXPECT_TRUE(cached->bcc.empty());
}

TEST_F(ImapAdapterDovecot, MissingUidsAndNonNumericUidsAreRefused) {
  ASSERT_TRUE(peer().create_mailbox("Missing"));
  // Both the whole-message read and the "raw" part report the UID exactly as written.
  EXPECT_EQ(run(adapter_.get_message("Missing", "42")).error(), "UID 42 not found");
  EXPECT_EQ(run(adapter_.get_attachment("Missing", "42", "raw")).error(), "UID 42 not found");
  // Port 1 makes any connection fail, so each "invalid uid" error proves the text was refused
  // before connecting. 4294967296 is one past the 32-bit range.
  adapter_.imap_port = 1;  // nothing may be connected for these
  for (const char* uid : {"", "+1", "1 2", "1,2", "1:*", "4294967296", "-1"}) {
    auto message = run(adapter_.get_message("Missing", uid));
    ASSERT_FALSE(message.has_value());
    EXPECT_TRUE(message.error().starts_with("invalid uid")) << uid << ": " << message.error();
  }
}

TEST_F(ImapAdapterDovecot, EncodedWordsCharsetsAndAttachedMessagesAreDecoded) {
  ASSERT_TRUE(peer().create_mailbox("Mixed"));
  ASSERT_TRUE(peer().save_message("Mixed", fixture("latin1_encoded_words.eml")));
  ASSERT_TRUE(peer().save_message("Mixed", fixture("attached_message.eml")));
  ASSERT_TRUE(peer().save_message("Mixed", fixture("malformed.eml")));

  auto latin1 = run(adapter_.get_message("Mixed", "1"));
  ASSERT_TRUE(latin1.has_value()) << latin1.error();
  EXPECT_EQ(latin1->subject, "Grüße aus Köln");
  EXPECT_EQ(latin1->from, (std::vector<Address>{{"Jörg Müller", "joerg@example.org"}}));
  // The decoded text body keeps its CRLF line ending.
  EXPECT_EQ(latin1->text_body, "Schöne Grüße\r\n");

  auto forwarded = run(adapter_.get_message("Mixed", "2"));
  ASSERT_TRUE(forwarded.has_value()) << forwarded.error();
  ASSERT_EQ(forwarded->attachments.size(), 1u);
  const AttachmentInfo& attached = forwarded->attachments[0];
  // The attached message is part 2, and its headers are given as display strings.
  EXPECT_EQ(attached.id, "2");
  EXPECT_EQ(attached.content_type, "message/rfc822");
  ASSERT_TRUE(attached.inner_email.has_value());
  EXPECT_EQ(attached.inner_email->subject, "Original");
  EXPECT_EQ(attached.inner_email->from, "Ann Example <ann@example.org>");
  EXPECT_EQ(attached.inner_email->to, "Bob <bob@example.org>");
  EXPECT_EQ(attached.inner_email->cc, "carl@example.org");
  EXPECT_EQ(attached.inner_email->date, "2024-01-02T09:30:00+01:00");
  EXPECT_NE(attached.inner_email->text_body.find("The original text."), std::string::npos);
  // Part 2 of the forwarded message yields empty content.
  EXPECT_EQ(run(adapter_.get_attachment("Mixed", "2", "2")).value_or("x"), "");

  auto malformed = run(adapter_.get_message("Mixed", "3"));
  ASSERT_TRUE(malformed.has_value()) << malformed.error();
  // A malformed message still opens with its subject.
  EXPECT_EQ(malformed->subject, "Malformed");

  // Opening fetched the whole messages, which marks them read.
  auto listed = run(adapter_.list_messages("Mixed", std::nullopt, 50));
  ASSERT_TRUE(listed.has_value()) << listed.error();
  for (const auto& summary : *listed) {
    EXPECT_NE(std::find(summary.flags.begin(), summary.flags.end(), "Seen"), summary.flags.end())
        << summary.uid;
  }
}

}  // namespace
}  // namespace tervalo

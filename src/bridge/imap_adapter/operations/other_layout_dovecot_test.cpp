// Listing and sending against a Dovecot laid out otherwise than the usual test peer: its \Sent
// mailbox is "Sent Mail", which none of the usual names match, and its file-system layout lets
// a folder name hold "." while levels are separated with "/".
#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/use_future.hpp>
#include <cstdlib>
#include <map>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/sending/send_debug_log.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/smtp/smtp_peer.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

// Fixture over a Dovecot peer started once per suite with its sent mailbox named "Sent Mail" and
// the file-system layout; each test gets its own data directory, runtime and adapter.
class OtherLayoutDovecot : public test::DovecotTest {
 public:
  static void SetUpTestSuite() { start_peer({.sent_mailbox = "Sent Mail", .fs_layout = true}); }

 protected:
  void SetUp() override {
    test::DovecotTest::SetUp();
    // The data home points at this test's temporary directory, so it starts empty; the sending
    // test relies on the debug log there holding only its own line.
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    AccountConfig config;
    config.id = "other-layout";
    config.imap_host = "localhost";
    config.imap_port = peer().port();
    config.username = peer().user();
    config.password = peer().password();
    adapter_ = connection_params_from_config(config, runtime_);
  }

  // Spawns the operation on the runtime's io context and blocks the test thread until the future
  // is ready; an exception thrown by the operation is rethrown from get().
  template <class T>
  T run(asio::awaitable<T> operation) {
    return asio::co_spawn(runtime_.io(), std::move(operation), asio::use_future).get();
  }

  testing::TempDir data_;
  Runtime runtime_{2, 2};
  ImapAdapter adapter_;
};

TEST_F(OtherLayoutDovecot, MailboxesAreNamedByTheLevelsTheServerSeparates) {
  // With this layout a dot stays inside one name, so "Release v1.2" is a single level, while "/"
  // splits "Projects/Release v1.3" into a parent and the leaf name.
  ASSERT_TRUE(peer().create_mailbox("Release v1.2"));
  ASSERT_TRUE(peer().create_mailbox("Projects/Release v1.3"));
  auto mailboxes = run(adapter_.list_mailboxes());
  ASSERT_TRUE(mailboxes) << mailboxes.error();
  // operator[] below inserts an empty pair for a missing path, so an absent mailbox fails the
  // comparison instead of the lookup.
  std::map<std::string, std::pair<std::string, std::string>> by_path;
  for (const auto& mailbox : *mailboxes)
    by_path[mailbox.path] = {mailbox.name, mailbox.mailbox_type};
  using NameAndType = std::pair<std::string, std::string>;
  EXPECT_EQ(by_path["Release v1.2"], (NameAndType{"Release v1.2", "folder"}));
  EXPECT_EQ(by_path["Projects/Release v1.3"], (NameAndType{"Release v1.3", "folder"}));
  EXPECT_EQ(by_path["Sent Mail"], (NameAndType{"Sent Mail", "sent"}));
}

// Sends through a local SMTP peer that uses the Dovecot peer's TLS certificate and key, then
// checks that the sent copy landed in "Sent Mail".
TEST_F(OtherLayoutDovecot, TheCopyOfASentMessageGoesToTheMailboxMarkedSent) {
  test::SmtpPeerOptions options;
  options.certificate = peer().directory() / "tls" / "localhost.pem";
  options.key = peer().directory() / "tls" / "localhost.key";
  test::SmtpPeer smtp(options);
  adapter_.smtp_host = "localhost";
  adapter_.smtp_port = smtp.port();
  adapter_.smtp_username = test::SmtpPeer::user();
  adapter_.smtp_password = test::SmtpPeer::password();

  SendRequest request;
  request.from = {"Tess Tester", "tester@localhost"};
  request.to = {{"", "someone@localhost"}};
  request.subject = "Filed under Sent Mail";
  request.text_body = "Hello.\n";
  request.save_to_sent = true;
  auto sent = run(adapter_.send_message(request));
  ASSERT_TRUE(sent) << sent.error();
  // The send and the sent copy are reported apart: the send can succeed while sent_copy_error
  // carries the copy's failure.
  EXPECT_EQ(sent->sent_copy_error, std::nullopt);
  ASSERT_TRUE(smtp.message(1));
  // The exact match shows both the outcome of the save step and the mailbox it used, and that no
  // other line was written.
  EXPECT_EQ(testing::read_file(send_debug_log_file()), "[save-to-sent] OK: Sent Mail\n");
  // Exactly one message on the server confirms the copy was appended once.
  EXPECT_EQ(peer().uids("Sent Mail").size(), 1u);
}

}  // namespace
}  // namespace tervalo

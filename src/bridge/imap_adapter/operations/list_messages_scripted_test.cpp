// A listing whose server breaks off in the middle of a large answer, which no real test server
// can be made to do on cue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "bridge/imap_adapter/cache/message_cache_jobs.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "peers/run_coroutine.hpp"
#include "peers/scripted_imap_server.hpp"
#include "peers/test_certificates.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

using test::ScriptStep;

// A listing that starts from scratch sends this fetch over the whole UID range. It is matched with
// ends_with because each received line starts with its tag.
constexpr const char* kFetchLine =
    "UID FETCH 1:* (UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])";

// FETCH responses for UIDs 1 to `count`, enough to fill more than one stored batch.
std::string fetch_answers(int count) {
  // Each line carries UID n, no flags, a size of 10 and an envelope whose subject is "Number n". A
  // count of 2 gives two lines, for UIDs 1 and 2.
  std::string answers;
  for (int uid = 1; uid <= count; ++uid) {
    const std::string n = std::to_string(uid);
    answers += "* " + n + " FETCH (UID " + n + " FLAGS () RFC822.SIZE 10 ENVELOPE (NIL \"Number " +
               n + "\" NIL NIL NIL NIL NIL NIL NIL NIL))\r\n";
  }
  return answers;
}

// A count of 3 gives "* SEARCH 1 2 3" followed by CRLF.
std::string every_uid(int count) {
  std::string hits = "* SEARCH";
  for (int uid = 1; uid <= count; ++uid) hits += " " + std::to_string(uid);
  return hits + "\r\n";
}

class ScriptedListing : public ::testing::Test {
 protected:
  // The trust file lets the TLS handshake with the scripted localhost certificate succeed.
  // XDG_DATA_HOME points stored state into the temp directory that load_mailbox_state reads.
  void SetUp() override {
    setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1);
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
  }

  // Each call starts its own scripted server behind the same LOGIN and SELECT (1500 messages,
  // UIDVALIDITY 7), runs the listing to the end, and records whether the full fetch was sent. The
  // server is a local, so it goes away when the call returns.
  MailResult<std::vector<MessageSummary>> list(const std::vector<ScriptStep>& after_select) {
    std::vector<ScriptStep> script = {
        {"LOGIN", "$tag OK Logged in\r\n"},
        {"SELECT", "* 1500 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n$tag OK [READ-WRITE] selected\r\n"},
    };
    script.insert(script.end(), after_select.begin(), after_select.end());
    test::ScriptedImapServer server(
        {test::test_certificates().localhost, test::test_certificates().localhost_key}, script);
    AccountConfig config;
    config.id = "scripted";
    config.imap_host = "localhost";
    config.imap_port = server.port();
    auto adapter = connection_params_from_config(config, runtime_);
    // With 2 as the last argument, the complete listing below answers two summaries, UID 1500
    // first.
    auto listed = test::run_coroutine(adapter.list_messages("INBOX", std::nullopt, 2));
    const auto lines = server.received();
    fetched_from_the_start_ = std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
      return line.ends_with(kFetchLine);
    });
    return listed;
  }

  testing::TempDir data_;
  Runtime runtime_{2, 2};
  bool fetched_from_the_start_ = false;
};

TEST_F(ScriptedListing, AnAnswerCutShortIsAnErrorAndTheNextListingStartsOverFromTheSamePlace) {
  // The server sends all 1500 answers but closes the connection before the tagged OK, so the
  // adapter sees the connection drop in the middle of the fetch.
  auto cut = list({{"UID FETCH", fetch_answers(1500), ScriptStep::Then::close}});
  ASSERT_FALSE(cut.has_value());
  EXPECT_EQ(cut.error(), "FETCH collect: connection lost");
  EXPECT_TRUE(fetched_from_the_start_);
  // Whatever batches were stored, the state still says nothing was listed.
  EXPECT_EQ(load_mailbox_state("scripted", "INBOX"), MailboxState{});

  // The second listing again sends the full fetch, so nothing from the cut run was taken as a
  // starting point. The 7 and 1500 in the expected state match the UIDVALIDITY and the last UID
  // that the script serves.
  auto whole = list({{"UID FETCH", fetch_answers(1500) + "$tag OK done\r\n"},
                     {"UID FETCH", "$tag OK done\r\n"},
                     {"UID SEARCH", every_uid(1500) + "$tag OK done\r\n"},
                     {"LOGOUT", "* BYE bye\r\n$tag OK done\r\n"}});
  ASSERT_TRUE(whole.has_value()) << whole.error();
  EXPECT_TRUE(fetched_from_the_start_);
  ASSERT_EQ(whole->size(), 2u);
  EXPECT_EQ(whole->front().uid, "1500");
  EXPECT_EQ(whole->front().subject, "Number 1500");
  EXPECT_EQ(load_mailbox_state("scripted", "INBOX"), (MailboxState{7, 1500, 0}));
}

}  // namespace
}  // namespace tervalo

// The command lines of moves, deletions and searches against a scripted server that offers
// neither UIDPLUS nor MOVE, which no real test server can be made to do.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "peers/run_coroutine.hpp"
#include "peers/scripted_imap_server.hpp"
#include "peers/test_certificates.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {
namespace {

using test::ScriptStep;

// Wraps the given command steps in the same opening and closing exchanges every session here goes
// through: a login, a SELECT whose answer reports 9 messages and UIDVALIDITY 7, and at the end a
// logout.
std::vector<ScriptStep> plain_server(std::vector<ScriptStep> commands) {
  std::vector<ScriptStep> script = {
      {"LOGIN", "$tag OK Logged in\r\n"},
      {"SELECT", "* 9 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n$tag OK [READ-WRITE] selected\r\n"},
  };
  script.insert(script.end(), commands.begin(), commands.end());
  script.push_back({"LOGOUT", "* BYE bye\r\n$tag OK done\r\n"});
  return script;
}

// A capability answer naming only IMAP4rev1 and IDLE; scripts that include it make the adapter
// learn what the server offers before it changes messages.
const ScriptStep kOldCapabilities = {"CAPABILITY", "* CAPABILITY IMAP4rev1 IDLE\r\n$tag OK\r\n"};

class ScriptedMessageChanges : public ::testing::Test {
 protected:
  // Runs before each test, ahead of any connection, so that the TLS handshake with the scripted
  // server checks its localhost certificate against the test certificates.
  void SetUp() override { setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1); }

  // Only the id, host and port are filled in; the port is the one the scripted server listens on,
  // and every other setting stays at its default.
  ImapAdapter adapter_for(const test::ScriptedImapServer& server) {
    AccountConfig config;
    config.id = "scripted";
    config.imap_host = "localhost";
    config.imap_port = server.port();
    return connection_params_from_config(config, runtime_);
  }

  static test::ScriptedServerOptions tls() {
    return {test::test_certificates().localhost, test::test_certificates().localhost_key};
  }

  // Lines are matched by their end, so the tag the client puts before each command need not be
  // known.
  static bool received(const test::ScriptedImapServer& server, const std::string& line) {
    auto lines = server.received();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& got) { return got.ends_with(line); });
  }

  Runtime runtime_{2, 2};
};

// The UIDs 7, 1, 2 and 3 are expected as the set "1:3,7", sorted and with the run 1 to 3
// collapsed, and the same set goes into COPY and STORE.
TEST_F(ScriptedMessageChanges, WithoutMoveAMoveIsCopyMarkAndExpunge) {
  test::ScriptedImapServer server(tls(), plain_server({kOldCapabilities,
                                                       {"UID COPY", "$tag OK copied\r\n"},
                                                       {"UID STORE", "$tag OK stored\r\n"},
                                                       {"EXPUNGE", "$tag OK expunged\r\n"}}));
  auto adapter = adapter_for(server);
  auto moved = test::run_coroutine(
      adapter.move_messages("INBOX", {"7", "1", "2", "3"}, "Old Mail"));
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_TRUE(received(server, "UID COPY 1:3,7 \"Old Mail\"")) << testing::PrintToString(server.received());
  EXPECT_TRUE(received(server, "UID STORE 1:3,7 +FLAGS (\\Deleted)"));
  EXPECT_TRUE(received(server, " EXPUNGE"));
  EXPECT_TRUE(server.mismatches().empty()) << testing::PrintToString(server.mismatches());
}

// Each block runs its own server, and the expected error texts show their form: the failing step,
// the kind of tagged response, then the server's own text after it.
TEST_F(ScriptedMessageChanges, ARefusedStoreOrExpungeIsReportedWithItsStep) {
  {
    test::ScriptedImapServer server(tls(), plain_server({kOldCapabilities,
                                                         {"UID STORE", "$tag NO read-only\r\n"}}));
    auto adapter = adapter_for(server);
    auto deleted = test::run_coroutine(adapter.delete_message("INBOX", "4"));
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error(), "STORE: no response: read-only");
  }
  {
    test::ScriptedImapServer server(tls(), plain_server({kOldCapabilities,
                                                         {"UID STORE", "$tag OK\r\n"},
                                                         {"EXPUNGE", "$tag NO busy\r\n"}}));
    auto adapter = adapter_for(server);
    auto deleted = test::run_coroutine(adapter.delete_message("INBOX", "4"));
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error(), "EXPUNGE: no response: busy");
  }
  {
    // This script has no CAPABILITY step, and the BAD answer to STORE is reported as a bad
    // response rather than a no response.
    test::ScriptedImapServer server(tls(), plain_server({{"UID STORE", "$tag BAD no such flag\r\n"}}));
    auto adapter = adapter_for(server);
    auto flagged = test::run_coroutine(adapter.set_flags("INBOX", "4", {"Seen"}));
    ASSERT_FALSE(flagged);
    EXPECT_EQ(flagged.error(), "STORE: bad response: no such flag");
  }
}

// With the field "raw" the query text is sent unchanged, and an empty SEARCH answer gives an empty
// list, not an error; since no mailboxes are named, INBOX is selected either quoted or bare.
TEST_F(ScriptedMessageChanges, ARawSearchGoesOutAsWritten) {
  test::ScriptedImapServer server(
      tls(), plain_server({{"UID SEARCH", "* SEARCH\r\n$tag OK searched\r\n"}}));
  auto adapter = adapter_for(server);
  auto hits = test::run_coroutine(adapter.search_messages(SearchQuery{"UNSEEN FLAGGED", {}, "raw"}));
  ASSERT_TRUE(hits) << hits.error();
  EXPECT_TRUE(hits->empty());
  EXPECT_TRUE(received(server, " UID SEARCH UNSEEN FLAGGED")) << testing::PrintToString(server.received());
  EXPECT_TRUE(received(server, " SELECT \"INBOX\"") || received(server, " SELECT INBOX"));
}

}  // namespace
}  // namespace tervalo

// The command lines of moves, deletions and searches against a scripted server that offers
// neither UIDPLUS nor MOVE, or that is as strict about charsets as some servers are, which no
// real test server can be made to be.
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

// Wraps the given steps between a LOGIN, a SELECT reporting 9 messages with UIDVALIDITY 7, and a
// LOGOUT, in the order the adapter sends them.
std::vector<ScriptStep> plain_server(std::vector<ScriptStep> commands) {
  std::vector<ScriptStep> script = {
      {"LOGIN", "$tag OK Logged in\r\n"},
      {"SELECT", "* 9 EXISTS\r\n* OK [UIDVALIDITY 7] ok\r\n$tag OK [READ-WRITE] selected\r\n"},
  };
  script.insert(script.end(), commands.begin(), commands.end());
  script.push_back({"LOGOUT", "* BYE bye\r\n$tag OK done\r\n"});
  return script;
}

// The capability list offers only IMAP4rev1 and IDLE, with neither MOVE nor UIDPLUS, so the
// adapter must use its older command sequence.
const ScriptStep kOldCapabilities = {"CAPABILITY", "* CAPABILITY IMAP4rev1 IDLE\r\n$tag OK\r\n"};

class ScriptedMessageChanges : public ::testing::Test {
 protected:
  void SetUp() override { setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1); }

  // The config has no username or password, since the scripted server answers LOGIN whatever it
  // receives.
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

  // Lines are matched by their end because each starts with a tag the test cannot predict.
  static bool received(const test::ScriptedImapServer& server, const std::string& line) {
    auto lines = server.received();
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& got) { return got.ends_with(line); });
  }

  Runtime runtime_{2, 2};
};

// The UIDs go out sorted and merged as "1:3,7", and the target is quoted because of its blank. An
// empty mismatch list shows the commands came in the scripted order.
TEST_F(ScriptedMessageChanges, WithoutMoveAMoveIsCopyMarkAndExpunge) {
  test::ScriptedImapServer server(tls(), plain_server({kOldCapabilities,
                                                       {"UID COPY", "$tag OK copied\r\n"},
                                                       {"UID STORE", "$tag OK stored\r\n"},
                                                       {"EXPUNGE", "$tag OK expunged\r\n"}}));
  auto adapter = adapter_for(server);
  auto moved =
      test::run_coroutine(adapter.move_messages("INBOX", {"7", "1", "2", "3"}, "Old Mail"));
  ASSERT_TRUE(moved) << moved.error();
  EXPECT_TRUE(received(server, "UID COPY 1:3,7 \"Old Mail\""))
      << testing::PrintToString(server.received());
  EXPECT_TRUE(received(server, "UID STORE 1:3,7 +FLAGS (\\Deleted)"));
  EXPECT_TRUE(received(server, " EXPUNGE"));
  EXPECT_TRUE(server.mismatches().empty()) << testing::PrintToString(server.mismatches());
}

// Each error names the failing step and the kind of answer: NO gives "no response" and BAD gives
// "bad response". The third case has no CAPABILITY step.
TEST_F(ScriptedMessageChanges, ARefusedStoreOrExpungeIsReportedWithItsStep) {
  {
    test::ScriptedImapServer server(
        tls(), plain_server({kOldCapabilities, {"UID STORE", "$tag NO read-only\r\n"}}));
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
    test::ScriptedImapServer server(tls(),
                                    plain_server({{"UID STORE", "$tag BAD no such flag\r\n"}}));
    auto adapter = adapter_for(server);
    auto flagged = test::run_coroutine(adapter.set_flags("INBOX", "4", {"Seen"}));
    ASSERT_FALSE(flagged);
    EXPECT_EQ(flagged.error(), "STORE: bad response: no such flag");
  }
}

// With no mailbox given, the search runs in INBOX, and either the quoted or the atom form of
// SELECT is accepted.
TEST_F(ScriptedMessageChanges, ARawSearchGoesOutAsWritten) {
  test::ScriptedImapServer server(
      tls(), plain_server({{"UID SEARCH", "* SEARCH\r\n$tag OK searched\r\n"}}));
  auto adapter = adapter_for(server);
  auto hits =
      test::run_coroutine(adapter.search_messages(SearchQuery{"UNSEEN FLAGGED", {}, "raw"}));
  ASSERT_TRUE(hits) << hits.error();
  EXPECT_TRUE(hits->empty());
  EXPECT_TRUE(received(server, " UID SEARCH UNSEEN FLAGGED"))
      << testing::PrintToString(server.received());
  EXPECT_TRUE(received(server, " SELECT \"INBOX\"") || received(server, " SELECT INBOX"));
}

struct TextSearch {
  const char* name;
  std::optional<std::string> field;
  std::string query;
  std::string criteria;  // as received, a literal's bytes after its "{n}\r\n"
  friend void PrintTo(const TextSearch& search, std::ostream* out) { *out << search.name; }
};

class StrictServerSearch : public ScriptedMessageChanges,
                           public ::testing::WithParamInterface<TextSearch> {
 protected:
  static test::ScriptedServerOptions strict() {
    auto options = tls();
    options.strict = true;
    return options;
  }
};

// A strict server reads quoted strings as 7-bit and a search without a charset as US-ASCII:
// text beyond ASCII must name UTF-8 and travel as a literal to be found at all.
TEST_P(StrictServerSearch, FindsTextBeyondAsciiByNamingUtf8) {
  const auto& search = GetParam();
  // The fetch answers only UID 3, the single hit of the search.
  test::ScriptedImapServer server(
      strict(), plain_server({{"UID SEARCH", "* SEARCH 3\r\n$tag OK searched\r\n"},
                              {"UID FETCH",
                               "* 1 FETCH (UID 3 FLAGS () RFC822.SIZE 10 ENVELOPE (NIL \"Hit\" NIL "
                               "NIL NIL NIL NIL NIL NIL NIL))\r\n$tag OK fetched\r\n"}}));
  auto adapter = adapter_for(server);
  auto hits = test::run_coroutine(
      adapter.search_messages(SearchQuery{search.query, {"INBOX"}, search.field}));
  ASSERT_TRUE(hits) << hits.error();
  ASSERT_EQ(hits->size(), 1u) << testing::PrintToString(server.received());
  EXPECT_EQ((*hits)[0].uid, "3");
  EXPECT_TRUE(received(server, " UID SEARCH " + search.criteria))
      << testing::PrintToString(server.received());
  EXPECT_TRUE(server.mismatches().empty()) << testing::PrintToString(server.mismatches());
}

// The last lambda turns each case's name into the test name. The ASCII case shows that plain text
// needs no CHARSET and stays quoted. In the raw case only the non-ASCII string becomes a literal,
// of 7 bytes for "Jürgen".
INSTANTIATE_TEST_SUITE_P(
    Texts, StrictServerSearch,
    ::testing::Values(TextSearch{"body", "body", "M\xc3\xbcnchen",
                                 "CHARSET UTF-8 BODY {8}\r\nM\xc3\xbcnchen"},
                      TextSearch{"subject", "subject", "Sch\xc3\xb6ne",
                                 "CHARSET UTF-8 SUBJECT {7}\r\nSch\xc3\xb6ne"},
                      TextSearch{"whole_text", std::nullopt, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
                                 "CHARSET UTF-8 TEXT {9}\r\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
                      TextSearch{"raw", "raw", "UNSEEN FROM \"J\xc3\xbcrgen\" SINCE 1-Jan-2024",
                                 "CHARSET UTF-8 UNSEEN FROM {7}\r\nJ\xc3\xbcrgen SINCE 1-Jan-2024"},
                      TextSearch{"ascii_names_no_charset", "from", "ann", "FROM \"ann\""}),
    [](const auto& info) { return std::string(info.param.name); });

// The server accepts US-ASCII only, so a search for "München" is refused. The adapter's error
// carries the server's reason after its own explanation.
TEST_F(ScriptedMessageChanges, AServerWithoutUtf8RefusesTheSearchWithAClearError) {
  auto options = tls();
  options.strict = true;
  options.search_charsets = {"US-ASCII"};
  test::ScriptedImapServer server(options,
                                  plain_server({{"UID SEARCH", "* SEARCH 3\r\n$tag OK\r\n"}}));
  auto adapter = adapter_for(server);
  auto hits =
      test::run_coroutine(adapter.search_messages(SearchQuery{"M\xc3\xbcnchen", {}, "body"}));
  ASSERT_FALSE(hits) << "answered " << hits->size() << " hits";
  EXPECT_EQ(hits.error(), "SEARCH: the server cannot search for text in UTF-8: Unknown charset");
}

}  // namespace
}  // namespace tervalo

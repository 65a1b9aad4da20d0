// The client against a scripted server: the answers a real server gives only by accident (NO and
// BAD at odd places, malformed data, a dropped connection, a stall) and TLS it must refuse.
#include <openssl/ssl.h>
#include <stdlib.h>

#include <gtest/gtest.h>
#include <asio/awaitable.hpp>
#include <asio/connect.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>
#include <functional>

#include "net/imap/imap_client.hpp"
#include "peers/run_coroutine.hpp"
#include "peers/scripted_imap_server.hpp"
#include "peers/test_certificates.hpp"

namespace tervalo::imap {
namespace {

using test::run_coroutine;
using test::ScriptedImapServer;
using test::ScriptedServerOptions;
using test::ScriptStep;

// Short limits, so that a stalled server fails a test in well under a second.
const Limits short_limits{std::chrono::milliseconds(300), std::chrono::milliseconds(300)};
// A stall after login: connecting keeps room, only the wait for progress is short.
const Limits stall_limits{std::chrono::seconds(20), std::chrono::seconds(1)};
// Cases that are not about time limits get room: a TLS handshake on a loaded machine under the
// sanitizers can take longer than the short limits.
const Limits roomy_limits{std::chrono::seconds(20), std::chrono::seconds(20)};

// Maps a Status to its keyword as it appears in the expected strings. "?" covers any value the
// switch does not list.
std::string status_name(Status status) {
  switch (status) {
    case Status::ok:
      return "OK";
    case Status::no:
      return "NO";
    case Status::bad:
      return "BAD";
    case Status::preauth:
      return "PREAUTH";
    case Status::bye:
      return "BYE";
  }
  return "?";
}

// Formats a completion as keyword and text, for example "NO list failed".
std::string completion(const StatusText& status) {
  return status_name(status.status) + " " + status.text;
}

// Gives "error: " plus the error text on failure, or the description of the value. T has to be
// named at each call, because a lambda argument cannot deduce the std::function parameter.
template <class T>
std::string failure_or(const Result<T>& result, std::function<std::string(const T&)> describe) {
  if (!result) return "error: " + result.error().text;
  return describe(*result);
}

// Used for commands whose result is only a completion, such as login, copy, append and IDLE's end.
std::string failure_or_ok(const Result<StatusText>& result) {
  return failure_or<StatusText>(result, [](const StatusText& s) { return completion(s); });
}

// Points OpenSSL's default trust file at the test authority for the whole suite, so that the
// client accepts the scripted servers' test certificates. The previous setting is restored
// afterwards.
class ScriptedServerTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // Remembers any trust file already set so that TearDownTestSuite can put it back.
    if (const char* previous = getenv("SSL_CERT_FILE")) previous_trust_file_ = previous;
    setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1);
  }
  // Restores the earlier value, or removes the variable when none was set, so later suites see the
  // environment as it was.
  static void TearDownTestSuite() {
    if (previous_trust_file_) {
      setenv("SSL_CERT_FILE", previous_trust_file_->c_str(), 1);
    } else {
      unsetenv("SSL_CERT_FILE");
    }
  }

 protected:
  // A certificate for localhost issued by the test authority that SetUpTestSuite made trusted.
  static ScriptedServerOptions trusted_server() {
    const auto& certificates = test::test_certificates();
    return ScriptedServerOptions{certificates.localhost, certificates.localhost_key};
  }

  // What connecting to `server` as `host` reports: "connected" or the error text.
  static std::string connect_outcome(const ScriptedImapServer& server,
                                     std::string host = "localhost",
                                     const Limits& limits = roomy_limits) {
    // Roomy limits are the default here, so only a refusal or the stall test's own short limits
    // decide the outcome.
    return run_coroutine([&]() -> asio::awaitable<std::string> {
      auto client = co_await Client::connect(host, server.port(), limits);
      co_return client ? "connected" : client.error();
    });
  }

 private:
  // A C++17 inline static, so it needs no definition outside the class.
  static inline std::optional<std::string> previous_trust_file_;
};

// One table row: the server's script, the client action, the text the action must produce, and the
// exact lines the server must receive.
struct ScriptCase {
  std::string name;
  std::vector<ScriptStep> script;  // after the LOGIN step that every case starts with
  // Runs the command under test on a logged-in session and describes its outcome.
  std::function<asio::awaitable<std::string>(Client&)> action;
  // The text the action must return. The helpers build it as "N things, completion" or as "error:
  // ...".
  std::string outcome;
  std::vector<std::string> lines_sent;  // the command lines after LOGIN, as the server saw them
  Limits limits = roomy_limits;
};

// gtest prints a test parameter with this, so failures show the case name instead of the struct's
// bytes.
void PrintTo(const ScriptCase& c, std::ostream* out) {
  *out << c.name;
}

class ScriptedAnswers : public ScriptedServerTest,
                        public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(ScriptedAnswers, follow_the_completion_rules_of_each_command) {
  const auto& c = GetParam();
  // Every script starts with LOGIN answered OK. The responses write $tag where the command's tag
  // goes.
  std::vector<ScriptStep> script{{"LOGIN", "$tag OK Logged in\r\n"}};
  script.insert(script.end(), c.script.begin(), c.script.end());
  ScriptedImapServer server(trusted_server(), script);
  auto outcome = run_coroutine([&]() -> asio::awaitable<std::string> {
    auto client = co_await Client::connect("localhost", server.port(), c.limits);
    if (!client) co_return client.error();
    auto login = co_await client->login("me", "secret");
    if (!login) co_return "login: " + login.error().text;
    co_return co_await c.action(*client);
  });
  EXPECT_EQ(outcome, c.outcome);
  auto received = server.received();
  ASSERT_FALSE(received.empty());
  // LOGIN carries tag A1 and quoted credentials, so the case's first command is A2.
  EXPECT_EQ(received.front(), "A1 LOGIN \"me\" \"secret\"");
  // Every line after LOGIN must match the case's list exactly, which also proves that refused
  // commands never reached the wire.
  EXPECT_EQ(std::vector<std::string>(received.begin() + 1, received.end()), c.lines_sent);
  EXPECT_TRUE(server.mismatches().empty()) << server.mismatches().front();
}

// Used by a case whose LIST ends in NO: the one entry received before the NO is kept and reported
// with "NO list failed", not turned into an error.
asio::awaitable<std::string> list_all(Client& client) {
  auto listed = co_await client.list("", "*");
  co_return failure_or<ListResult>(listed, [](const ListResult& r) {
    return std::to_string(r.entries.size()) + " entries, " + completion(r.completion);
  });
}

// A BAD completion is reported as a value, "0 uids, BAD ...". The streamed-fetch case also calls
// this both while a fetch is open and after it has finished.
asio::awaitable<std::string> search_unseen(Client& client) {
  auto found = co_await client.uid_search(SearchCriteria().key("UNSEEN"));
  co_return failure_or<SearchResult>(found, [](const SearchResult& r) {
    return std::to_string(r.uids.size()) + " uids, " + completion(r.completion);
  });
}

// A fetch ending in NO keeps the message received before it. A BYE followed by a closed connection
// becomes "connection lost", and "UID x" becomes a parse error at byte 15, the 'x' counted from 0
// in "* 1 FETCH (UID x)".
asio::awaitable<std::string> fetch_flags(Client& client) {
  auto fetched = co_await client.uid_fetch("1:*", "(UID FLAGS)");
  co_return failure_or<FetchResult>(fetched, [](const FetchResult& r) {
    return std::to_string(r.messages.size()) + " messages, " + completion(r.completion);
  });
}

// Reads a started UID FETCH to its end: "uid N, " per response, then the completion or the
// failure.
asio::awaitable<std::string> read_streamed_fetch(Client& client) {
  std::string steps;
  // One batch is reused across calls. next_fetched fills it with the FETCH responses read so far
  // and sets completion once the tagged line arrives.
  FetchBatch batch;
  while (true) {
    auto fetched = co_await client.next_fetched(batch);
    if (!fetched) co_return steps + "error: " + fetched.error().text;
    for (const FetchData& message : batch.messages) {
      // Untagged lines other than FETCH, such as "* 9 EXISTS", never appear in messages, so only
      // UIDs are listed.
      steps += "uid " + std::to_string(*message.uid) + ", ";
    }
    // Loops until the tagged completion arrives or an error ends the read.
    if (batch.completion) co_return steps + completion(*batch.completion);
  }
}

// A NO ends SELECT with an error, even after an untagged EXISTS. A server that sends part of an
// answer and then stalls fails once the 1 s progress limit of stall_limits passes.
asio::awaitable<std::string> select_inbox(Client& client) {
  auto selected = co_await client.select("INBOX");
  co_return failure_or<MailboxStatus>(selected, [](const MailboxStatus& s) {
    return std::to_string(s.exists) + " exist, " + completion(s.completion);
  });
}

// Sends a 5-byte literal. A NO before the "+" continuation gives "could not append mail to
// mailbox" and the literal is never sent; a NO after the literal gives the server's text.
asio::awaitable<std::string> append_hello(Client& client) {
  co_return failure_or_ok(co_await client.append("Sent", "hello"));
}

// Counts the news from one wait, then adds how IDLE ended. "* OK" keep-alive lines are not news,
// and the EXPUNGE that arrives after DONE is not counted either, so the case gives "1 news".
asio::awaitable<std::string> idle_once(Client& client) {
  auto started = co_await client.idle_start();
  if (!started) co_return "error: " + started.error().text;
  auto wake = co_await client.idle_wait(std::chrono::seconds(5));
  if (!wake) co_return "error: " + wake.error().text;
  std::string description = std::to_string(wake->news.size()) + " news";
  auto done = co_await client.idle_done();
  co_return description + ", " + failure_or_ok(done);
}

// Each case is named after its ScriptCase, so a failing row shows its name in the test's name.
INSTANTIATE_TEST_SUITE_P(
    Table, ScriptedAnswers,
    ::testing::Values(
        ScriptCase{"list_completed_with_no_keeps_the_names_received",
                   {{"LIST", "* LIST () \"/\" INBOX\r\n$tag NO list failed\r\n"}},
                   list_all,
                   "1 entries, NO list failed",
                   {"A2 LIST \"\" *"}},
        ScriptCase{"search_answered_bad_is_no_error",
                   {{"UID SEARCH", "$tag BAD Error in IMAP command\r\n"}},
                   search_unseen,
                   "0 uids, BAD Error in IMAP command",
                   {"A2 UID SEARCH UNSEEN"}},
        ScriptCase{"fetch_completed_with_no_keeps_the_messages_received",
                   {{"UID FETCH", "* 1 FETCH (UID 5 FLAGS ())\r\n$tag NO some were expunged\r\n"}},
                   fetch_flags,
                   "1 messages, NO some were expunged",
                   {"A2 UID FETCH 1:* (UID FLAGS)"}},
        ScriptCase{
            "streamed_fetch_hands_over_the_responses_then_the_completion",
            {{"UID FETCH",
              "* 1 FETCH (UID 4 FLAGS ())\r\n* 9 EXISTS\r\n* 2 FETCH (UID 7 FLAGS (\\Seen))\r\n"
              "$tag NO some were expunged\r\n"},
             {"UID SEARCH", "* SEARCH 4 7\r\n$tag OK done\r\n"}},
            [](Client& client) -> asio::awaitable<std::string> {
              // Starts a streamed UID FETCH, then tries a search before reading it. The search is
              // refused with a validate error and sends nothing, so the server sees A3 only after
              // the fetch has finished.
              auto started = co_await client.uid_fetch_start("1:*", "(UID FLAGS)");
              if (!started) co_return "error: " + started.error().text;
              // Nothing else may be sent while the answer is still coming.
              std::string steps = co_await search_unseen(client) + ", ";
              steps += co_await read_streamed_fetch(client);
              co_return steps + " / " + co_await search_unseen(client);
            },
            "error: validate: UID FETCH is in progress, uid 4, uid 7, NO some were expunged / "
            "2 uids, OK done",
            {"A2 UID FETCH 1:* (UID FLAGS)", "A3 UID SEARCH UNSEEN"}},
        ScriptCase{// However the bytes are cut into reads, the responses before the broken one come
                   // first and the failure after them.
                   "streamed_fetch_hands_over_the_responses_before_a_broken_one",
                   {{"UID FETCH",
                     "* 1 FETCH (UID 4 FLAGS ())\r\n* 2 FETCH (UID 5 FLAGS ())\r\n"
                     "* 3 FETCH (UID x)\r\n* 4 FETCH (UID 9 FLAGS ())\r\n$tag OK done\r\n"}},
                   [](Client& client) -> asio::awaitable<std::string> {
                     // The two responses before the malformed one are handed over first, and the
                     // parse error comes after them. The fourth response and the tagged OK are
                     // never reported.
                     auto started = co_await client.uid_fetch_start("1:*", "(UID FLAGS)");
                     if (!started) co_return "error: " + started.error().text;
                     co_return co_await read_streamed_fetch(client);
                   },
                   "uid 4, uid 5, error: parse: expected a number at byte 15",
                   {"A2 UID FETCH 1:* (UID FLAGS)"}},
        ScriptCase{"select_refused_is_an_error_with_the_server_text",
                   {{"SELECT", "* 3 EXISTS\r\n$tag NO [NONEXISTENT] Mailbox doesn't exist\r\n"}},
                   select_inbox,
                   "error: no response: Mailbox doesn't exist",
                   {"A2 SELECT \"INBOX\""}},
        ScriptCase{"examine_answered_bad_is_an_error",
                   {{"EXAMINE", "$tag BAD Syntax error\r\n"}},
                   [](Client& client) -> asio::awaitable<std::string> {
                     // BAD to EXAMINE is an error with the "bad response: " prefix, unlike BAD to
                     // a search.
                     auto examined = co_await client.examine("INBOX");
                     co_return examined ? "ok" : "error: " + examined.error().text;
                   },
                   "error: bad response: Syntax error",
                   {"A2 EXAMINE \"INBOX\""}},
        ScriptCase{"copy_refused_is_an_error",
                   {{"UID COPY", "$tag NO [TRYCREATE] Mailbox doesn't exist: Nope\r\n"}},
                   [](Client& client) -> asio::awaitable<std::string> {
                     // The TRYCREATE code is dropped, and only the server's text follows "no
                     // response: ".
                     co_return failure_or_ok(co_await client.uid_copy("4,2", "Nope"));
                   },
                   "error: no response: Mailbox doesn't exist: Nope",
                   {"A2 UID COPY 4,2 \"Nope\""}},
        ScriptCase{"append_answered_without_continuation",
                   {{"APPEND", "$tag NO [TRYCREATE] Mailbox doesn't exist\r\n"}},
                   append_hello,
                   "error: could not append mail to mailbox",
                   {"A2 APPEND \"Sent\" {5}"}},
        ScriptCase{
            "append_refused_after_its_literal",
            {{"APPEND", "+ OK\r\n"},
             {"hello", "$tag NO [OVERQUOTA] Quota exceeded\r\n", ScriptStep::Then::carry_on, true}},
            append_hello,
            "error: no response: Quota exceeded",
            {"A2 APPEND \"Sent\" {5}", "hello"}},
        ScriptCase{"append_accepted_after_its_literal",
                   {{"APPEND", "+ OK\r\n"},
                    {"hello", "$tag OK [APPENDUID 7 3] Append completed.\r\n",
                     ScriptStep::Then::carry_on, true}},
                   append_hello,
                   "OK Append completed.",
                   {"A2 APPEND \"Sent\" {5}", "hello"}},
        ScriptCase{"idle_refused_with_bad",
                   {{"IDLE", "$tag BAD Unknown command\r\n"}},
                   idle_once,
                   "error: bad response: Unknown command",
                   {"A2 IDLE"}},
        ScriptCase{"idle_news_ignores_keep_alive_lines",
                   {{"IDLE", "+ idling\r\n* OK Still here\r\n* 3 EXISTS\r\n* OK Still here\r\n"},
                    {"DONE", "* 1 EXPUNGE\r\n$tag OK Idle completed.\r\n"}},
                   idle_once,
                   "1 news, OK Idle completed.",
                   {"A2 IDLE", "DONE"}},
        ScriptCase{"connection_closed_mid_command",
                   {{"UID FETCH", "* 1 FETCH (UID 1 FLAGS ())\r\n* BYE Server shutting down\r\n",
                     ScriptStep::Then::close}},
                   fetch_flags,
                   "error: connection lost",
                   {"A2 UID FETCH 1:* (UID FLAGS)"}},
        ScriptCase{"malformed_response",
                   {{"UID FETCH", "* 1 FETCH (UID x)\r\n$tag OK done\r\n"}},
                   fetch_flags,
                   "error: parse: expected a number at byte 15",
                   {"A2 UID FETCH 1:* (UID FLAGS)"}},
        ScriptCase{"stalled_server_fails_the_step_after_the_progress_limit",
                   {{"SELECT", "* 3 EXISTS\r\n", ScriptStep::Then::stall}},
                   select_inbox,
                   "error: io: timed out: no progress for 1 s",
                   {"A2 SELECT \"INBOX\""},
                   stall_limits},
        ScriptCase{"refused_argument_is_never_sent_and_the_session_goes_on",
                   {{"SELECT", "* 2 EXISTS\r\n$tag OK [READ-WRITE] done\r\n"}},
                   [](Client& client) -> asio::awaitable<std::string> {
                     // A CR LF inside the mailbox name is refused before sending. The refused
                     // command still used tag A2, which is why the next SELECT goes out as A3.
                     auto refused = co_await client.select("INBOX\r\nA9 DELETE INBOX");
                     if (refused) co_return "sent";
                     // The follow-up select proves the session kept working after the refusal.
                     co_return refused.error().text + " / " + co_await select_inbox(client);
                   },
                   "validate: carriage return (0x0D) is not allowed in an IMAP command / 2 exist, "
                   "OK done",
                   {"A3 SELECT \"INBOX\""}}),
    [](const auto& info) { return info.param.name; });

// A line feed in the password makes LOGIN fail validation, so the server receives no line at all.
TEST_F(ScriptedServerTest, login_with_a_line_feed_sends_nothing) {
  ScriptedImapServer server(trusted_server(), {{"LOGIN", "$tag OK Logged in\r\n"}});
  auto outcome = run_coroutine([&]() -> asio::awaitable<Result<StatusText>> {
    auto client = co_await Client::connect("localhost", server.port(), roomy_limits);
    if (!client) co_return std::unexpected(Error{ErrorKind::io, Stage::sending, client.error()});
    co_return co_await client->login("me", "pass\nA2 LOGOUT");
  });
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error().kind, ErrorKind::validate);
  EXPECT_EQ(outcome.error().text, "validate: line feed (0x0A) is not allowed in an IMAP command");
  EXPECT_TRUE(server.received().empty());
}

// The AUTHENTICATIONFAILED response code is left out of the error text, and only the server's
// wording follows "no response: ".
TEST_F(ScriptedServerTest, login_refused_with_no) {
  ScriptedImapServer server(
      trusted_server(), {{"LOGIN", "$tag NO [AUTHENTICATIONFAILED] Authentication failed.\r\n"}});
  auto outcome = run_coroutine([&]() -> asio::awaitable<std::string> {
    auto client = co_await Client::connect("localhost", server.port(), roomy_limits);
    if (!client) co_return client.error();
    co_return failure_or_ok(co_await client->login("me", "wrong"));
  });
  EXPECT_EQ(outcome, "error: no response: Authentication failed.");
}

// Connecting succeeds despite the BYE greeting. The server then closes without answering LOGIN, so
// login reports a lost connection.
TEST_F(ScriptedServerTest, greeting_of_bye_then_close_is_a_lost_connection) {
  auto options = trusted_server();
  options.greeting = "* BYE Too many connections\r\n";
  ScriptedImapServer server(options, {{"LOGIN", "", ScriptStep::Then::close}});
  auto outcome = run_coroutine([&]() -> asio::awaitable<std::string> {
    auto client = co_await Client::connect("localhost", server.port(), roomy_limits);
    if (!client) co_return client.error();
    co_return failure_or_ok(co_await client->login("me", "secret"));
  });
  EXPECT_EQ(outcome, "error: connection lost");
}

TEST_F(ScriptedServerTest, server_that_only_speaks_tls_1_1_is_refused) {
  auto options = trusted_server();
  options.tls_1_1_only = true;
  ScriptedImapServer server(options, {});
  auto outcome = connect_outcome(server);
  // The client fails during the handshake, and its error text begins with "IMAP TLS: ".
  EXPECT_TRUE(outcome.starts_with("IMAP TLS: ")) << outcome;

  // The same server completes a handshake with a client that allows TLS 1.1, so the refusal
  // above is the client's minimum version at work, not a broken server.
  asio::io_context io;
  // A plain asio client that allows TLS 1.1. Security level 0 lifts OpenSSL's level-based ban on
  // old protocol versions, which the minimum version alone does not do.
  asio::ssl::context old_tls(asio::ssl::context::tls_client);
  SSL_CTX_set_security_level(old_tls.native_handle(), 0);
  SSL_CTX_set_min_proto_version(old_tls.native_handle(), TLS1_1_VERSION);
  asio::ssl::stream<asio::ip::tcp::socket> stream(io, old_tls);
  // The connect and handshake here are synchronous, and no verify mode is set, so only protocol
  // versions decide the outcome.
  stream.next_layer().connect({asio::ip::make_address("127.0.0.1"), server.port()});
  std::error_code handshake_error;
  stream.handshake(asio::ssl::stream_base::client, handshake_error);
  EXPECT_FALSE(handshake_error) << handshake_error.message();
  // Checks that TLS 1.1 was actually negotiated, not just that some handshake completed.
  EXPECT_EQ(SSL_version(stream.native_handle()), TLS1_1_VERSION);
}

// The certificate names another host. Checked by name it fails with a hostname mismatch, checked
// by address with an IP address mismatch.
TEST_F(ScriptedServerTest, certificate_for_another_host_is_refused) {
  const auto& certificates = test::test_certificates();
  ScriptedImapServer server({certificates.wrong_host, certificates.wrong_host_key}, {});
  auto by_name = connect_outcome(server, "localhost");
  EXPECT_TRUE(by_name.starts_with("IMAP TLS: ")) << by_name;
  EXPECT_NE(by_name.find("hostname mismatch"), std::string::npos) << by_name;
  auto by_address = connect_outcome(server, "127.0.0.1");
  EXPECT_TRUE(by_address.starts_with("IMAP TLS: ")) << by_address;
  EXPECT_NE(by_address.find("IP address mismatch"), std::string::npos) << by_address;
}

// A localhost certificate from an authority outside the trust file set for the suite, so
// verification fails.
TEST_F(ScriptedServerTest, certificate_from_an_untrusted_authority_is_refused) {
  const auto& certificates = test::untrusted_certificates();
  ScriptedImapServer server({certificates.localhost, certificates.localhost_key}, {});
  auto outcome = connect_outcome(server);
  EXPECT_TRUE(outcome.starts_with("IMAP TLS: certificate verify failed")) << outcome;
}

// The server accepts TCP but never starts TLS, so the 300 ms connect limit of short_limits ends
// the handshake.
TEST_F(ScriptedServerTest, stalled_tls_handshake_fails_after_the_connect_limit) {
  auto options = trusted_server();
  options.handshake = false;
  ScriptedImapServer server(options, {});
  EXPECT_EQ(connect_outcome(server, "localhost", short_limits), "IMAP TLS: timed out after 300 ms");
}

TEST_F(ScriptedServerTest, nothing_listening_is_a_connect_error) {
  std::uint16_t closed_port = 0;
  {
    // Binding port 0 lets the system pick a free port. The acceptor is destroyed at the end of the
    // block, leaving that port with nothing listening.
    asio::io_context io;
    asio::ip::tcp::acceptor probe(io, {asio::ip::make_address("127.0.0.1"), 0});
    closed_port = probe.local_endpoint().port();
  }
  auto outcome = run_coroutine([&]() -> asio::awaitable<std::string> {
    auto client = co_await Client::connect("127.0.0.1", closed_port, roomy_limits);
    co_return client ? "connected" : client.error();
  });
  // The socket error message follows the "IMAP connect: " prefix.
  EXPECT_EQ(outcome, "IMAP connect: Connection refused");
}

TEST_F(ScriptedServerTest, empty_host_name_is_a_connect_error) {
  auto outcome = run_coroutine([&]() -> asio::awaitable<std::string> {
    // An empty host fails during name resolution, before any connection attempt, so the port does
    // not matter.
    auto client = co_await Client::connect("", 993, roomy_limits);
    co_return client ? "connected" : client.error();
  });
  EXPECT_EQ(outcome, "IMAP connect: could not resolve to any address");
}

}  // namespace
}  // namespace tervalo::imap

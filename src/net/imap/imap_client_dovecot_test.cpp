// The client against a real server: a private Dovecot on loopback with implicit TLS.
#include <gtest/gtest.h>

#include <algorithm>
#include <asio/awaitable.hpp>

#include "net/imap/imap_client.hpp"
#include "peers/dovecot_fixture.hpp"
#include "peers/run_coroutine.hpp"

namespace tervalo::imap {
namespace {

using test::run_coroutine;

// Inserts a CR before every LF, so "a\nb" becomes "a\r\nb". The tests later compare fetched sizes
// and bytes against the converted string, so it must already have the CRLF line ends that the
// stored message has. Text that already holds "\r\n" would come out as "\r\r\n", so callers pass
// bare LF only.
std::string crlf(std::string_view text) {
  std::string converted;
  for (char c : text) {
    if (c == '\n') converted += '\r';
    converted += c;
  }
  return converted;
}

// A minimal message with From, To, Subject and Date headers, a blank line, then the body with a
// final line end, all converted to CRLF. With the defaults, the body is the single line "hello".
std::string simple_message(std::string_view subject, std::string_view body = "hello") {
  return crlf("From: Ann <ann@example.org>\nTo: bob@example.net\nSubject: " + std::string(subject) +
              "\nDate: Mon, 7 Feb 1994 21:52:25 -0800\n\n" + std::string(body) + "\n");
}

// True as soon as any response satisfies `predicate`, which receives a const Untagged&. An empty
// list gives false.
bool has_untagged(const std::vector<Untagged>& responses, auto predicate) {
  return std::ranges::any_of(responses, predicate);
}

// Builds on the Dovecot fixture, whose peer() supplies the port, the credentials and direct
// mailbox access (create, save, set UIDVALIDITY, list UIDs) that bypasses the client under test.
class ImapClientAgainstDovecot : public test::DovecotTest {
 protected:
  // A connected, logged-in session, or the error text a caller would report.
  asio::awaitable<std::expected<Client, std::string>> open_session(std::string host = "localhost") {
    auto client = co_await Client::connect(host, peer().port());
    // Connect failures are already plain text, so they pass through unchanged.
    if (!client) co_return std::unexpected(client.error());
    auto login = co_await client->login(peer().user(), peer().password());
    // Login failures are Error values, so only their text is kept, prefixed, to give both kinds of
    // failure one string type.
    if (!login) co_return std::unexpected("IMAP login: " + login.error().text);
    co_return std::move(*client);
  }

  // A mailbox of this test's own, so tests sharing the server do not see each other's mail.
  std::string fresh_mailbox() {
    // The mailbox is named after the running gtest case, for example
    // "T-select_and_examine_report_uidvalidity_and_counts". This only works while a test body
    // runs, because current_test_info() has no test outside one.
    auto name = std::string("T-") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // EXPECT rather than ASSERT, so the name is still returned when creation fails and the test's
    // later steps report the damage.
    EXPECT_TRUE(peer().create_mailbox(name)) << name;
    return name;
  }
};

// The fixture's own credentials must log in, and LOGOUT must then complete without error.
TEST_F(ImapClientAgainstDovecot, logs_in_with_a_password_that_needs_escaping_and_logs_out) {
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    // The ASSERT macros expand to a plain `return`, which a coroutine cannot contain, so each
    // coroutine here records the failure and leaves with co_return instead.
    if (!session) {
      ADD_FAILURE() << session.error();
      co_return;
    }
    auto logout = co_await session->logout();
    EXPECT_TRUE(logout) << logout.error().text;
  });
}

// Passes only if the TLS handshake accepts the server certificate for the bare address 127.0.0.1.
TEST_F(ImapClientAgainstDovecot, connects_by_ip_address_checked_against_the_certificate) {
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session("127.0.0.1");
    EXPECT_TRUE(session) << session.error();
  });
}

TEST_F(ImapClientAgainstDovecot, wrong_password_is_a_no_response_with_the_server_text) {
  // The coroutine returns the full Result, so that the error kind and text can be checked after
  // run_coroutine returns.
  auto result = run_coroutine([&]() -> asio::awaitable<Result<StatusText>> {
    auto client = co_await Client::connect("localhost", peer().port());
    // A connect failure is wrapped as an io Error only to fit the return type; it is not the case
    // under test.
    if (!client) co_return std::unexpected(Error{ErrorKind::io, Stage::sending, client.error()});
    co_return co_await client->login(peer().user(), "not the password");
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind, ErrorKind::no);
  // The client's text is the prefix "no response: " followed by the server's text for the NO.
  EXPECT_EQ(result.error().text, "no response: Authentication failed.");
}

// LIST with an empty reference and the pattern "*" asks for every mailbox at every level.
TEST_F(ImapClientAgainstDovecot, lists_every_mailbox_with_delimiter_and_special_use) {
  auto result = run_coroutine([&]() -> asio::awaitable<std::expected<ListResult, std::string>> {
    auto session = co_await open_session();
    if (!session) co_return std::unexpected(session.error());
    auto listed = co_await session->list("", "*");
    if (!listed) co_return std::unexpected(listed.error().text);
    co_return *listed;
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->completion.status, Status::ok);
  std::vector<std::string> names;
  for (const auto& entry : result->entries) {
    names.push_back(entry.name);
    // '/' is the server's hierarchy delimiter, the same one the copy test uses to make a child
    // mailbox.
    EXPECT_EQ(entry.delimiter, '/');
    if (entry.name == "Sent") {
      // The Sent mailbox must carry the \Sent special-use attribute.
      EXPECT_NE(std::ranges::find(entry.attributes, "\\Sent"), entry.attributes.end());
    }
  }
  // Only presence is checked, because the per-test "T-" mailboxes of other tests show up in the
  // list as well.
  for (const char* expected : {"INBOX", "Drafts", "Sent", "Trash", "Junk"}) {
    EXPECT_NE(std::ranges::find(names, expected), names.end()) << expected;
  }
}

TEST_F(ImapClientAgainstDovecot, select_and_examine_report_uidvalidity_and_counts) {
  auto mailbox = fresh_mailbox();
  ASSERT_TRUE(peer().save_message(mailbox, simple_message("one")));
  ASSERT_TRUE(peer().save_message(mailbox, simple_message("two")));
  // UIDVALIDITY is forced to 777 so the SELECT result can be compared with a known value.
  ASSERT_TRUE(peer().set_uid_validity(mailbox, 777));
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    if (!session) {
      ADD_FAILURE() << session.error();
      co_return;
    }
    auto selected = co_await session->select(mailbox);
    if (!selected) {
      ADD_FAILURE() << selected.error().text;
      co_return;
    }
    EXPECT_EQ(selected->uid_validity, 777u);
    EXPECT_EQ(selected->exists, 2u);
    // Two saved messages take UIDs 1 and 2, so the next UID is 3.
    EXPECT_EQ(selected->uid_next, 3u);
    EXPECT_FALSE(selected->read_only);
    // SELECT's tagged OK carries READ-WRITE as its response code.
    EXPECT_EQ(selected->completion.code->name, "READ-WRITE");
    // EXAMINE opens the same mailbox read-only but reports the same count.
    auto examined = co_await session->examine(mailbox);
    EXPECT_TRUE(examined && examined->read_only && examined->exists == 2u);
    // Selecting a mailbox that does not exist is a NO, which the client turns into an error of
    // kind no.
    auto missing = co_await session->select("No Such Box");
    EXPECT_FALSE(missing);
    if (!missing) {
      EXPECT_EQ(missing.error().kind, ErrorKind::no);
      EXPECT_TRUE(missing.error().text.starts_with("no response: ")) << missing.error().text;
    }
  });
}

TEST_F(ImapClientAgainstDovecot, fetches_envelopes_sizes_and_header_sections) {
  auto mailbox = fresh_mailbox();
  // The headers hold encoded words in From and Subject, a group in To whose second member has a
  // quoted name with escaped quotes, and a multipart Content-Type.
  auto message = crlf(
      "From: =?ISO-8859-1?Q?Andr=E9?= <andre@example.org>\n"
      "To: friends: ann@example.org, \"Bob \\\"B\\\"\" <bob@example.net>;\n"
      "Cc: carol@example.com\n"
      "Subject: =?UTF-8?B?SGVsbG8=?=\n"
      "Date: Tue, 1 Feb 2022 10:00:00 +0000\n"
      "Message-ID: <m1@example.org>\n"
      "MIME-Version: 1.0\n"
      "Content-Type: multipart/mixed; boundary=\"b1\"\n\n"
      "--b1\nContent-Type: text/plain\n\nbody\n--b1--\n");
  ASSERT_TRUE(peer().save_message(mailbox, message));
  auto result = run_coroutine([&]() -> asio::awaitable<std::expected<FetchResult, std::string>> {
    auto session = co_await open_session();
    if (!session) co_return std::unexpected(session.error());
    if (auto selected = co_await session->select(mailbox); !selected) {
      co_return std::unexpected(selected.error().text);
    }
    // "1:*" covers every UID. BODY.PEEK fetches the header field without setting \Seen.
    auto fetched = co_await session->uid_fetch(
        "1:*", "(UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])");
    if (!fetched) co_return std::unexpected(fetched.error().text);
    co_return *fetched;
  });
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(result->completion.status, Status::ok);
  ASSERT_EQ(result->messages.size(), 1u);
  const auto& fetch = result->messages[0];
  EXPECT_EQ(fetch.uid, 1u);
  // RFC822.SIZE must equal the byte count of the CRLF-converted message, which is why crlf() is
  // applied before saving.
  EXPECT_EQ(fetch.rfc822_size, message.size());
  ASSERT_TRUE(fetch.flags);
  ASSERT_TRUE(fetch.envelope);
  const auto& envelope = *fetch.envelope;
  // The envelope keeps encoded words exactly as written; nothing is decoded.
  EXPECT_EQ(envelope.subject, "=?UTF-8?B?SGVsbG8=?=");
  EXPECT_EQ(envelope.date, "Tue, 1 Feb 2022 10:00:00 +0000");
  EXPECT_EQ(envelope.message_id, "<m1@example.org>");
  ASSERT_TRUE(envelope.from && envelope.from->size() == 1);
  EXPECT_EQ((*envelope.from)[0].name, "=?ISO-8859-1?Q?Andr=E9?=");
  EXPECT_EQ((*envelope.from)[0].mailbox, "andre");
  EXPECT_EQ((*envelope.from)[0].host, "example.org");
  ASSERT_TRUE(envelope.to);
  // In an envelope, a group appears as a start entry with the group name as mailbox and no host,
  // then its members, then an end entry with no mailbox. Here that is index 0 "friends", 1 ann, 2
  // Bob and 3 the end marker.
  ASSERT_EQ(envelope.to->size(), 4u);  // group start, two members, group end
  EXPECT_EQ((*envelope.to)[0].mailbox, "friends");
  EXPECT_FALSE((*envelope.to)[0].host);
  // The backslash escapes of the quoted name are removed, leaving the bare quotes.
  EXPECT_EQ((*envelope.to)[2].name, "Bob \"B\"");
  EXPECT_FALSE((*envelope.to)[3].mailbox);
  // The message has no Bcc header, so bcc is absent rather than an empty list.
  EXPECT_FALSE(envelope.bcc);
  // The section is looked up by its section text alone, without the BODY.PEEK[...] around it.
  const auto* section = fetch.find_section("HEADER.FIELDS (Content-Type)");
  ASSERT_NE(section, nullptr);
  ASSERT_TRUE(section->data);
  EXPECT_NE(section->data->find("multipart/mixed"), std::string::npos);
}

TEST_F(ImapClientAgainstDovecot, fetches_a_large_message_whole) {
  auto mailbox = fresh_mailbox();
  std::string body;
  // The loop runs until the body reaches 3 MiB. At about 60 bytes a line that is roughly 50,000
  // lines, enough for the fetch to span many reads.
  for (int line = 0; body.size() < 3 * 1024 * 1024; ++line) {
    body += "line " + std::to_string(line) + " of a long message body, padded out a little\n";
  }
  auto message = simple_message("large", body);
  ASSERT_TRUE(peer().save_message(mailbox, message));
  auto result = run_coroutine([&]() -> asio::awaitable<std::expected<FetchResult, std::string>> {
    auto session = co_await open_session();
    if (!session) co_return std::unexpected(session.error());
    if (auto selected = co_await session->select(mailbox); !selected) {
      co_return std::unexpected(selected.error().text);
    }
    auto fetched = co_await session->uid_fetch("1", "(UID RFC822)");
    if (!fetched) co_return std::unexpected(fetched.error().text);
    co_return *fetched;
  });
  ASSERT_TRUE(result) << result.error();
  ASSERT_EQ(result->messages.size(), 1u);
  ASSERT_TRUE(result->messages[0].rfc822);
  // The comparison sits inside EXPECT_TRUE so that a failure prints a short note instead of two 3
  // MiB strings.
  EXPECT_TRUE(*result->messages[0].rfc822 == message) << "fetched message differs";
}

TEST_F(ImapClientAgainstDovecot, uid_search_tells_failure_from_an_empty_result) {
  auto mailbox = fresh_mailbox();
  ASSERT_TRUE(peer().save_message(mailbox, simple_message("first", "hay")));
  ASSERT_TRUE(peer().save_message(mailbox, simple_message("second", "a needle here")));
  // The third body holds non-ASCII UTF-8 bytes, so the search below has to send a UTF-8 search
  // string.
  ASSERT_TRUE(peer().save_message(mailbox, simple_message("third",
                                                          "Gr\xc3\xbc\xc3\x9f"
                                                          "e")));
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    // Because || short-circuits, select is only awaited once a session exists. Its result is used
    // only as a truth value.
    if (!session || !co_await session->select(mailbox)) {
      ADD_FAILURE() << "no session";
      co_return;
    }
    // Only the second message contains "needle", so the search yields exactly UID 2.
    auto hit = co_await session->uid_search(SearchCriteria().key("TEXT").text("needle"));
    EXPECT_TRUE(hit && hit->uids == std::vector<std::uint32_t>{2});
    auto utf8 =
        co_await session->uid_search(SearchCriteria().key("TEXT").text("Gr\xc3\xbc\xc3\x9f"
                                                                       "e"));
    EXPECT_TRUE(utf8 && utf8->uids == std::vector<std::uint32_t>{3});
    auto none = co_await session->uid_search(SearchCriteria().key("TEXT").text("absent"));
    // No match is an empty UID list with an OK completion. That is how a caller tells an empty
    // result from a failure.
    EXPECT_TRUE(none && none->uids.empty() && none->completion.status == Status::ok);
    auto refused = co_await session->uid_search(SearchCriteria().key("NOT-A-CRITERION"));
    // A criterion the server rejects comes back as a value whose completion status is bad, not as
    // an Error.
    EXPECT_TRUE(refused && refused->uids.empty() && refused->completion.status == Status::bad);
    // CR LF inside the search text is rejected by the client before anything is sent, as a
    // validate error at the sending stage.
    auto unsent = co_await session->uid_search(SearchCriteria().key("TEXT").text("x\r\nA9 LOGOUT"));
    EXPECT_TRUE(!unsent && unsent.error().kind == ErrorKind::validate &&
                unsent.error().stage == Stage::sending);
    // The refused command left the session intact.
    auto all = co_await session->uid_search(SearchCriteria().key("ALL"));
    // After both refusals the session still answers, and ALL returns all three UIDs in order.
    EXPECT_TRUE(all && all->uids == (std::vector<std::uint32_t>{1, 2, 3}));
  });
}

TEST_F(ImapClientAgainstDovecot, store_adds_removes_and_replaces_flags) {
  auto mailbox = fresh_mailbox();
  ASSERT_TRUE(peer().save_message(mailbox, simple_message("flags")));
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    if (!session || !co_await session->select(mailbox)) {
      ADD_FAILURE() << "no session";
      co_return;
    }
    // Reads UID 1's current flags without \Recent, which the server may add on its own. Any fetch
    // failure yields an empty list.
    auto flags_now = [&]() -> asio::awaitable<std::vector<std::string>> {
      auto fetched = co_await session->uid_fetch("1", "(FLAGS)");
      if (!fetched || fetched->messages.empty() || !fetched->messages[0].flags) {
        co_return std::vector<std::string>{};
      }
      auto flags = *fetched->messages[0].flags;
      std::erase(flags, std::string("\\Recent"));
      co_return flags;
    };
    // Lists are named first: g++ 12 cannot keep an initializer list alive across co_await.
    const std::vector<std::string> flagged_work{"\\Flagged", "$Work"}, work{"$Work"},
        flagged{"\\Flagged"}, seen{"\\Seen"}, none;
    // uid_store returns one entry per message it touched, here just UID 1.
    auto added = co_await session->uid_store("1", StoreMode::add, flagged_work);
    EXPECT_TRUE(added && added->size() == 1u && (*added)[0].uid == 1u);
    // Vector equality also compares order, so the flags must come back in the order they were
    // added.
    EXPECT_EQ(co_await flags_now(), flagged_work);
    EXPECT_TRUE(co_await session->uid_store("1", StoreMode::remove, work));
    EXPECT_EQ(co_await flags_now(), flagged);
    EXPECT_TRUE(co_await session->uid_store("1", StoreMode::replace, seen));
    EXPECT_EQ(co_await flags_now(), seen);
    // Replacing with an empty list clears every flag.
    EXPECT_TRUE(co_await session->uid_store("1", StoreMode::replace, none));
    EXPECT_EQ(co_await flags_now(), none);
  });
}

TEST_F(ImapClientAgainstDovecot, copies_moves_and_expunges_by_uid) {
  auto mailbox = fresh_mailbox();
  // A child of the test's mailbox, named with the server's '/' delimiter.
  auto target = mailbox + "/Target";
  ASSERT_TRUE(peer().create_mailbox(target));
  // The four messages take UIDs 1 to 4 in this order.
  for (const char* subject : {"a", "b", "c", "d"}) {
    ASSERT_TRUE(peer().save_message(mailbox, simple_message(subject)));
  }
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    if (!session || !co_await session->select(mailbox)) {
      ADD_FAILURE() << "no session";
      co_return;
    }
    auto capabilities = co_await session->capability();
    // UIDPLUS supplies COPYUID and UID EXPUNGE; MOVE supplies UID MOVE. Both are used below. The
    // second name is passed in lower case.
    EXPECT_TRUE(capabilities && capabilities->has("UIDPLUS") && capabilities->has("move"));
    auto copied = co_await session->uid_copy("1,2", target);
    // Under UIDPLUS the tagged OK of a copy carries a COPYUID response code.
    EXPECT_TRUE(copied && copied->code && copied->code->name == "COPYUID");
    // Moving UID 3 leaves 1, 2 and 4 in the source. The target now holds the two copies and the
    // moved message.
    auto moved = co_await session->uid_move("3", target);
    EXPECT_TRUE(moved) << (moved ? "" : moved.error().text);
    auto missing = co_await session->uid_copy("1", "No Such Box");
    EXPECT_TRUE(!missing && missing.error().kind == ErrorKind::no &&
                missing.error().text.starts_with("no response: "));
    const std::vector<std::string> deleted{"\\Deleted"};
    // UIDs 1 and 4 are both marked \Deleted before UID EXPUNGE names only 4.
    EXPECT_TRUE(co_await session->uid_store("1,4", StoreMode::add, deleted));
    EXPECT_TRUE(co_await session->uid_expunge("4"));
  });
  // UID EXPUNGE removed only 4, although 1 carries \Deleted too.
  EXPECT_EQ(peer().uids(mailbox), (std::vector<std::uint32_t>{1, 2}));
  // In the target, the two copies took UIDs 1 and 2 and the moved message took 3.
  EXPECT_EQ(peer().uids(target), (std::vector<std::uint32_t>{1, 2, 3}));
  // A second session issues a plain EXPUNGE, which removes every \Deleted message, here the
  // remaining UID 1.
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    // Leaves without a failure of its own; the uids check after it still reports a missed expunge.
    if (!session || !co_await session->select(mailbox)) co_return;
    EXPECT_TRUE(co_await session->expunge());
  });
  EXPECT_EQ(peer().uids(mailbox), (std::vector<std::uint32_t>{2}));
}

TEST_F(ImapClientAgainstDovecot, appends_a_large_message_as_a_literal) {
  auto mailbox = fresh_mailbox();
  std::string body;
  while (body.size() < 2 * 1024 * 1024) body += "a line of the appended message\n";
  auto message = simple_message("appended", body);
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    if (!session) {
      ADD_FAILURE() << session.error();
      co_return;
    }
    // Under UIDPLUS the tagged OK of APPEND carries an APPENDUID response code.
    auto appended = co_await session->append(mailbox, message);
    EXPECT_TRUE(appended && appended->code && appended->code->name == "APPENDUID")
        << (appended ? "" : appended.error().text);
    auto refused = co_await session->append("No Such Box", message);
    EXPECT_FALSE(refused);
    if (!refused) {
      // Either kind passes. The scripted tests show append_refused when the server answers before
      // the literal, and no when it refuses after the literal.
      EXPECT_TRUE(refused.error().kind == ErrorKind::append_refused ||
                  refused.error().kind == ErrorKind::no)
          << refused.error().text;
    }
    // The session still answers after the refusal.
    auto selected = co_await session->select(mailbox);
    EXPECT_TRUE(selected && selected->exists == 1u);
    auto fetched = co_await session->uid_fetch("1", "(RFC822)");
    // The fetched bytes must equal the CRLF message exactly, which shows the literal went out
    // unaltered.
    EXPECT_TRUE(fetched && fetched->messages.size() == 1 && fetched->messages[0].rfc822 == message);
  });
}

TEST_F(ImapClientAgainstDovecot, idle_wakes_on_new_mail_and_ends_with_done) {
  auto mailbox = fresh_mailbox();
  ASSERT_TRUE(peer().save_message(mailbox, simple_message("existing")));
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    if (!session) {
      ADD_FAILURE() << session.error();
      co_return;
    }
    auto selected = co_await session->select(mailbox);
    EXPECT_TRUE(selected && selected->exists == 1u);
    // After idle_start the session is in IDLE until idle_done.
    auto started = co_await session->idle_start();
    EXPECT_TRUE(started) << (started ? "" : started.error().text);
    // Commands are refused while IDLE runs.
    auto during = co_await session->select(mailbox);
    // While IDLE runs, a new command is refused by the client itself with a validate error.
    EXPECT_TRUE(!during && during.error().kind == ErrorKind::validate);
    // The message is saved directly on the server while the session idles, so the server has a
    // change to push to it.
    EXPECT_TRUE(peer().save_message(mailbox, simple_message("new")));
    // Waits up to 20 s for untagged news. The news must include EXISTS 2, the new message count.
    auto wake = co_await session->idle_wait(std::chrono::seconds(20));
    EXPECT_TRUE(wake && !wake->timed_out);
    if (wake) {
      EXPECT_TRUE(has_untagged(wake->news, [](const Untagged& response) {
        auto* exists = std::get_if<ExistsCount>(&response);
        return exists && exists->count == 2;
      }));
    }
    // Ends IDLE. After that, commands are accepted again and EXAMINE sees both messages.
    auto done = co_await session->idle_done();
    EXPECT_TRUE(done) << (done ? "" : done.error().text);
    auto examined = co_await session->examine(mailbox);
    EXPECT_TRUE(examined && examined->exists == 2u);
  });
}

TEST_F(ImapClientAgainstDovecot, idle_wait_ends_quietly_at_its_limit_and_the_session_goes_on) {
  auto mailbox = fresh_mailbox();
  run_coroutine([&]() -> asio::awaitable<void> {
    auto session = co_await open_session();
    if (!session || !co_await session->select(mailbox)) {
      ADD_FAILURE() << "no session";
      co_return;
    }
    EXPECT_TRUE(co_await session->idle_start());
    // With no new mail, a 300 ms wait ends with timed_out set and no news, not with an error.
    auto wake = co_await session->idle_wait(std::chrono::milliseconds(300));
    EXPECT_TRUE(wake && wake->timed_out && wake->news.empty());
    // After a timed-out wait, IDLE still ends normally and the session takes further commands.
    EXPECT_TRUE(co_await session->idle_done());
    EXPECT_TRUE(co_await session->examine(mailbox));
    EXPECT_TRUE(co_await session->logout());
  });
}

}  // namespace
}  // namespace tervalo::imap

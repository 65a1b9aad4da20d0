// Which mailbox takes the copy of a sent message, what the trace says and what the sender is
// told when none does, against a scripted server that marks (or does not mark) a mailbox \Sent
// and refuses APPENDs on cue.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/sending/save_to_sent.hpp"
#include "peers/run_coroutine.hpp"
#include "peers/scripted_imap_server.hpp"
#include "peers/test_certificates.hpp"
#include "runtime/runtime.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

using test::ScriptStep;

// The same text goes to every case; the scripts check each APPEND's mailbox name but not its body.
constexpr const char* kMessage = "Subject: copy\r\n\r\nHello.\r\n";

// One server and what should follow from it; append_replies and appended_to pair up by index, so
// the two must be the same length.
struct SentCopyCase {
  const char* name;
  std::string listing;                      // the LIST answer before its completion
  std::vector<std::string> append_replies;  // one per APPEND, in the order the client sends them
  std::vector<std::string> appended_to;     // the mailboxes of those APPENDs
  // The whole of debug.log after the call, each line ending in a line feed.
  std::string trace;
  // Nothing when a copy was stored, else the exact reason save_to_sent answers.
  std::optional<std::string> missing_copy;
  // Failure messages then name the case instead of dumping its fields.
  friend void PrintTo(const SentCopyCase& c, std::ostream* out) { *out << c.name; }
};

class SavingToSent : public ::testing::TestWithParam<SentCopyCase> {
 protected:
  // Makes the test certificates trusted, so the TLS connection to the scripted localhost server
  // can succeed.
  void SetUp() override { setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1); }

  // A fresh folder per test, so debug.log holds only this run's lines and can be compared whole.
  testing::TempDir folder_;
  Runtime runtime_{2, 2};
};

TEST_P(SavingToSent, TriesTheMailboxMarkedSentFirstThenTheUsualNames) {
  const auto& c = GetParam();
  // The client must log in and list mailboxes before any APPEND.
  std::vector<ScriptStep> script = {{"LOGIN", "$tag OK Logged in\r\n"},
                                    {"LIST \"\" *", c.listing + "$tag OK listed\r\n"}};
  for (std::size_t i = 0; i < c.append_replies.size(); ++i) {
    // The loop order is the order the client must try the mailboxes in.
    script.push_back({"APPEND \"" + c.appended_to[i] + "\" {", c.append_replies[i]});
  }
  // LOGOUT follows the last APPEND whether a copy was taken or every mailbox refused it.
  script.push_back({"LOGOUT", "* BYE bye\r\n$tag OK done\r\n"});
  test::ScriptedServerOptions options{test::test_certificates().localhost,
                                      test::test_certificates().localhost_key};
  options.strict = true;
  test::ScriptedImapServer server(options, script);
  AccountConfig config;
  config.id = "scripted";
  config.imap_host = "localhost";
  config.imap_port = server.port();
  auto adapter = connection_params_from_config(config, runtime_);
  const auto debug_log = folder_.path() / "debug.log";

  // Runs the coroutine to its end on the test's side and hands back its answer.
  auto missing = test::run_coroutine(save_to_sent(adapter, kMessage, debug_log));

  EXPECT_EQ(missing, c.missing_copy);
  EXPECT_EQ(testing::read_file(debug_log), c.trace);
  EXPECT_TRUE(server.mismatches().empty()) << ::testing::PrintToString(server.mismatches());
  // An equal count shows nothing was sent beyond the script, such as another APPEND after one was
  // taken.
  EXPECT_EQ(server.received().size(), script.size()) << ::testing::PrintToString(server.received());
}

// The refusal a server gives for a mailbox that doesn't exist; only its text after the code
// reaches the trace, after "no response: ".
const std::string kRefused = "$tag NO [TRYCREATE] Mailbox doesn't exist\r\n";
const std::string kTaken = "$tag OK [APPENDUID 7 1] Append completed\r\n";
// The same names in the same order as kSentFolderCandidates, for cases where every candidate is
// tried.
const std::vector<std::string> kUsualNames = {"Gesendet", "Sent", "INBOX.Sent", "Sent Items",
                                              "Sent Messages"};

// The five cases: a marked mailbox takes the copy at once; a marked mailbox called Sent is tried
// first and then skipped among the usual names, so five APPENDs, not six; when the marked mailbox
// refuses, its refusal is the answer, with the name given as INBOX.Envoyés though the trace keeps
// it as listed; with nothing marked, the first usual name that takes the copy ends the search; and
// when none does, the answer names every candidate.
INSTANTIATE_TEST_SUITE_P(
    Servers, SavingToSent,
    ::testing::Values(
        SentCopyCase{"marked_mailbox_takes_the_copy",
                     "* LIST (\\HasNoChildren) \"/\" INBOX\r\n"
                     "* LIST (\\HasNoChildren \\Sent) \"/\" \"Sent Mail\"\r\n",
                     {kTaken},
                     {"Sent Mail"},
                     "[save-to-sent] OK: Sent Mail\n",
                     std::nullopt},
        SentCopyCase{"marked_mailbox_with_a_usual_name_is_tried_once",
                     "* LIST (\\Sent) \"/\" Sent\r\n",
                     {kRefused, kRefused, kRefused, kRefused, kRefused},
                     {"Sent", "Gesendet", "INBOX.Sent", "Sent Items", "Sent Messages"},
                     "[save-to-sent] FAIL Sent: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] FAIL Gesendet: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] FAIL INBOX.Sent: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] FAIL Sent Items: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] FAIL Sent Messages: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] ALL FAILED\n",
                     "APPEND Sent: no response: Mailbox doesn't exist"},
        SentCopyCase{
            "refusing_marked_mailbox_is_what_the_sender_learns",
            "* LIST (\\Sent) \".\" \"INBOX.Envoy&AOk-s\"\r\n",
            {"$tag NO [OVERQUOTA] Quota exceeded\r\n", kRefused, kRefused, kRefused, kRefused,
             kRefused},
            {"INBOX.Envoy&AOk-s", "Gesendet", "Sent", "INBOX.Sent", "Sent Items", "Sent Messages"},
            "[save-to-sent] FAIL INBOX.Envoy&AOk-s: no response: Quota exceeded\n"
            "[save-to-sent] FAIL Gesendet: no response: Mailbox doesn't exist\n"
            "[save-to-sent] FAIL Sent: no response: Mailbox doesn't exist\n"
            "[save-to-sent] FAIL INBOX.Sent: no response: Mailbox doesn't exist\n"
            "[save-to-sent] FAIL Sent Items: no response: Mailbox doesn't exist\n"
            "[save-to-sent] FAIL Sent Messages: no response: Mailbox doesn't exist\n"
            "[save-to-sent] ALL FAILED\n",
            "APPEND INBOX.Envoyés: no response: Quota exceeded"},
        SentCopyCase{"unmarked_server_takes_the_first_usual_name_it_has",
                     "* LIST (\\HasNoChildren) \"/\" Sent\r\n",
                     {kRefused, kTaken},
                     {"Gesendet", "Sent"},
                     "[save-to-sent] FAIL Gesendet: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] OK: Sent\n",
                     std::nullopt},
        SentCopyCase{"unmarked_server_without_a_usual_name_leaves_the_copy_missing",
                     "",
                     {kRefused, kRefused, kRefused, kRefused, kRefused},
                     kUsualNames,
                     "[save-to-sent] FAIL Gesendet: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] FAIL Sent: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] FAIL INBOX.Sent: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] FAIL Sent Items: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] FAIL Sent Messages: no response: Mailbox doesn't exist\n"
                     "[save-to-sent] ALL FAILED\n",
                     "APPEND: no mailbox is marked \\Sent, and none of Gesendet, Sent, INBOX.Sent, "
                     "Sent Items, Sent Messages took the copy"}),
    [](const auto& info) { return std::string(info.param.name); });

// Only the id is set, so no session can be opened and no mailbox is tried.
TEST(SavingToSentWithoutASession, TellsTheSenderWhyTheCopyIsMissing) {
  testing::TempDir folder;
  Runtime runtime{2, 2};
  AccountConfig config;
  config.id = "unreachable";
  auto adapter = connection_params_from_config(config, runtime);
  const auto debug_log = folder.path() / "debug.log";
  auto missing = test::run_coroutine(save_to_sent(adapter, kMessage, debug_log));
  // Stops the test here, so the dereferences below never touch an empty answer.
  ASSERT_TRUE(missing);
  EXPECT_TRUE(missing->starts_with("IMAP connect: ")) << *missing;
  // The trace holds one line, with the same reason the sender gets.
  EXPECT_EQ(testing::read_file(debug_log), "[save-to-sent] connect failed: " + *missing + "\n");
}

}  // namespace
}  // namespace tervalo

/*
 * Runs submit_message against a local test SMTP peer and checks what the peer received or why the
 * submission failed. SetUp points the trust store at the test certificates, so the peer's
 * certificate verifies for "localhost", and submission_to builds one envelope with two recipients
 * that each test then changes. submit drives the coroutine to completion on the test's own thread.
 */
#include "net/smtp/smtp_client.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include "peers/run_coroutine.hpp"
#include "peers/smtp/smtp_peer.hpp"
#include "peers/test_certificates.hpp"

namespace tervalo::smtp {
namespace {

using test::SmtpPeer;
using test::SmtpPeerOptions;

class SmtpSubmissionTest : public ::testing::Test {
 protected:
  // The TLS context is cached per trust-store setting, so changing this variable makes
  // tls_client_context build a new one.
  void SetUp() override { setenv("SSL_CERT_FILE", test::test_certificates().trust.c_str(), 1); }

  static Submission submission_to(const SmtpPeer& peer, std::string message) {
    Submission submission;
    submission.host = "localhost";
    submission.port = peer.port();
    submission.helo_name = "client.example.test";
    submission.username = SmtpPeer::user();
    submission.password = SmtpPeer::password();
    submission.sender = "alice@example.test";
    submission.recipients = {"bob@example.test", "carol@example.test"};
    submission.message = std::move(message);
    return submission;
  }

  static std::expected<void, std::string> submit(Submission submission) {
    return test::run_coroutine(submit_message(std::move(submission)));
  }
};

// The lines that begin with a dot, including a lone "." and "..", would end or alter the data if
// they were not stuffed. Getting the exact bytes back shows that stuffing and unstuffing match.
const char* const kMessage =
    "From: alice@example.test\r\nTo: bob@example.test\r\nSubject: dots\r\n\r\n"
    "first line\r\n.a line that starts with a dot\r\n.\r\n..\r\nlast line\r\n";

TEST_F(SmtpSubmissionTest, DeliversOverStartTlsWithTheEnvelopeAndTheExactBytes) {
  // The same delivery is run once with PLAIN offered and once with only LOGIN offered, so both
  // authentication paths are covered.
  for (bool login_only : {false, true}) {
    SmtpPeerOptions options;
    options.login_only = login_only;
    SmtpPeer peer(options);
    auto submitted = submit(submission_to(peer, kMessage));
    ASSERT_TRUE(submitted) << submitted.error();
    auto received = peer.message(1);
    ASSERT_TRUE(received);
    EXPECT_EQ(received->content, kMessage);
    EXPECT_EQ(received->mail_from, "alice@example.test");
    EXPECT_EQ(received->rcpt_tos,
              (std::vector<std::string>{"bob@example.test", "carol@example.test"}));
    // kMessage holds only ASCII bytes, so MAIL FROM must carry no parameter at all.
    EXPECT_TRUE(received->mail_options.empty()) << "a 7-bit message needs no BODY parameter";
  }
}

TEST_F(SmtpSubmissionTest, AnnouncesEightBitContentWithBody8BitMime) {
  SmtpPeer peer;
  // The body holds bytes of 0x80 and above, which makes has_8bit_bytes true. The literal is split
  // before "e" because a hex escape would otherwise swallow that letter.
  auto submitted = submit(submission_to(peer,
                                        "Subject: x\r\n\r\nGr\xC3\xBC\xC3\x9F"
                                        "e\r\n"));
  ASSERT_TRUE(submitted) << submitted.error();
  auto received = peer.message(1);
  ASSERT_TRUE(received);
  EXPECT_EQ(received->mail_options, std::vector<std::string>{"BODY=8BITMIME"});
}

// The run fails right after the first EHLO, so the peer records no message and no credentials are
// sent.
TEST_F(SmtpSubmissionTest, RefusesAServerWithoutStartTlsBeforeSendingCredentials) {
  SmtpPeerOptions options;
  options.offer_starttls = false;
  SmtpPeer peer(options);
  auto submitted = submit(submission_to(peer, kMessage));
  ASSERT_FALSE(submitted);
  EXPECT_EQ(submitted.error(), "server does not offer STARTTLS");
  EXPECT_EQ(peer.message_count(), 0);
}

// The error must start with the step name and the server's 535, yet must not contain the password,
// which travelled inside the AUTH PLAIN command.
TEST_F(SmtpSubmissionTest, AWrongPasswordGivesTheServersReplyWithoutThePassword) {
  SmtpPeer peer;
  auto submission = submission_to(peer, kMessage);
  submission.password = "wrong-secret";
  auto submitted = submit(std::move(submission));
  ASSERT_FALSE(submitted);
  EXPECT_TRUE(submitted.error().starts_with("AUTH PLAIN: 535")) << submitted.error();
  EXPECT_EQ(submitted.error().find("wrong-secret"), std::string::npos);
  EXPECT_EQ(peer.message_count(), 0);
}

TEST_F(SmtpSubmissionTest, AnUntrustedCertificateFailsTheHandshakeBeforeAuth) {
  SmtpPeer peer;
  // Set after SetUp, so this run builds a context from a store that does not trust the peer, and
  // start_tls reports the failure with its "TLS: " prefix.
  setenv("SSL_CERT_FILE", test::untrusted_certificates().trust.c_str(), 1);
  auto untrusted = submit(submission_to(peer, kMessage));
  ASSERT_FALSE(untrusted);
  EXPECT_TRUE(untrusted.error().starts_with("TLS: ")) << untrusted.error();
  EXPECT_EQ(peer.message_count(), 0);
}

TEST_F(SmtpSubmissionTest, RefusesEnvelopeAddressesThatWouldBreakTheCommandLine) {
  SmtpPeer peer;
  auto submission = submission_to(peer, kMessage);
  // The CRLF inside this recipient would start a second RCPT command. fits_angle_brackets refuses
  // it before any connection is made.
  submission.recipients = {"bob@example.test>\r\nRCPT TO:<mallory@example.test"};
  auto submitted = submit(std::move(submission));
  ASSERT_FALSE(submitted);
  EXPECT_TRUE(submitted.error().starts_with("invalid envelope recipient")) << submitted.error();
  EXPECT_EQ(peer.message_count(), 0);
}

}  // namespace
}  // namespace tervalo::smtp

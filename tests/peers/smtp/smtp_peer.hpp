#pragma once
// The loopback SMTP submission server of the send tests (smtp-peer.py on python3-aiosmtpd),
// started for a test and stopped with it. It requires STARTTLS with a certificate of the tests'
// authority (see test_certificates()), takes AUTH PLAIN and LOGIN for one user, and spools every
// accepted message; optionally it delivers each message to a Dovecot LMTP socket as well.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "peers/peer_process.hpp"

namespace tervalo::test {

struct SmtpPeerOptions {
  bool offer_starttls = true;
  bool login_only = false;                    // offer AUTH LOGIN without PLAIN
  std::optional<std::filesystem::path> lmtp;  // deliver accepted mail to this LMTP socket
  // The server's certificate and key; by default those of test_certificates(). A test beside
  // Dovecot gives Dovecot's, so that one trust file serves both peers.
  std::optional<std::filesystem::path> certificate;
  std::optional<std::filesystem::path> key;
  // The one login it takes, by default SmtpPeer::user() and SmtpPeer::password(). A test that
  // sends through an account gives the account's own, which its submission logs in with.
  std::optional<std::string> login_user;
  std::optional<std::string> login_password;
};

// One accepted message as the server received it.
struct SpooledMessage {
  std::string content;  // the bytes after DATA, dot-unstuffed
  std::string mail_from;
  std::vector<std::string> mail_options;  // "BODY=8BITMIME", ...
  std::vector<std::string> rcpt_tos;
};

class SmtpPeer {
 public:
  explicit SmtpPeer(SmtpPeerOptions options = {});
  ~SmtpPeer();
  SmtpPeer(const SmtpPeer&) = delete;
  SmtpPeer& operator=(const SmtpPeer&) = delete;

  std::uint16_t port() const { return port_; }
  static constexpr const char* user() { return "sender@example.test"; }
  static constexpr const char* password() { return "smtp \"pass\" word"; }

  // The `number`th accepted message (from 1), waiting for it up to `longest`.
  std::optional<SpooledMessage> message(
      int number, std::chrono::milliseconds longest = std::chrono::seconds(10)) const;
  // How many messages were accepted so far.
  int message_count() const;

 private:
  std::filesystem::path folder_;
  std::optional<PeerProcess> process_;
  std::uint16_t port_ = 0;
};

}  // namespace tervalo::test

#pragma once
// A private Dovecot on 127.0.0.1 for tests that talk IMAP to a real server: implicit TLS with a
// test CA (trusted through SSL_CERT_FILE), passwd-file users, maildir, special-use mailboxes.
// Each peer has its own temp dir and free port, so test processes can run in parallel.
#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tervalo::test {

// How the peer lays out its mailboxes.
struct DovecotOptions {
  // The mailbox marked \Sent (RFC 6154).
  std::string sent_mailbox = "Sent";
  // Maildir's "fs" layout: every mailbox in a folder of its own name, so a name may hold ".".
  bool fs_layout = false;
};

class DovecotPeer {
 public:
  // Starts Dovecot with tests/peers/dovecot/dovecot-peer.sh in a fresh temp dir.
  static std::expected<std::unique_ptr<DovecotPeer>, std::string> start(
      DovecotOptions options = {});
  ~DovecotPeer();  // stops Dovecot and removes the temp dir
  DovecotPeer(const DovecotPeer&) = delete;
  DovecotPeer& operator=(const DovecotPeer&) = delete;

  std::uint16_t port() const { return port_; }
  const std::string& user() const { return user_; }
  const std::string& password() const { return password_; }
  // The system roots plus the test CA: what SSL_CERT_FILE must name to trust this peer.
  const std::filesystem::path& trust_file() const { return trust_file_; }
  const std::filesystem::path& directory() const { return directory_; }
  // The LMTP socket, for tests that deliver mail the way an MTA does.
  const std::filesystem::path& lmtp_socket() const { return lmtp_socket_; }

  // doveadm against this peer; false when it fails. Every user is `user()` unless given.
  bool create_mailbox(const std::string& mailbox) const;
  bool save_message(const std::string& mailbox, const std::string& message) const;
  // Writes the messages straight into the mailbox's Maildir folder, as a delivery agent would:
  // thousands in well under a second, where doveadm save takes a process per message. Dovecot
  // gives them UIDs at the next SELECT. The mailbox must exist (create_mailbox).
  bool write_maildir_messages(const std::string& mailbox,
                              const std::vector<std::string>& messages) const;
  bool add_flags(const std::string& mailbox, std::uint32_t uid, const std::string& flags) const;
  bool expunge(const std::string& mailbox, std::uint32_t uid) const;
  bool set_uid_validity(const std::string& mailbox, std::uint32_t uid_validity) const;
  // The UIDs the mailbox holds, in ascending order.
  std::vector<std::uint32_t> uids(const std::string& mailbox) const;

 private:
  DovecotPeer() = default;
  bool doveadm(std::vector<std::string> arguments, const std::string& input_file = "") const;

  DovecotOptions options_;
  std::filesystem::path directory_;
  std::filesystem::path config_;
  std::filesystem::path trust_file_;
  std::filesystem::path lmtp_socket_;
  std::uint16_t port_ = 0;
  std::string user_;
  std::string password_;
};

// Base of test suites that share one Dovecot per suite. It points SSL_CERT_FILE at the peer's
// trust file, so a client that uses the default trust store accepts the peer's certificate.
class DovecotTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() { start_peer({}); }
  static void TearDownTestSuite();

 protected:
  // A suite whose peer lays out its mailboxes otherwise calls this from its own SetUpTestSuite.
  static void start_peer(const DovecotOptions& options);
  void SetUp() override;
  static DovecotPeer& peer() { return *peer_; }

 private:
  static std::unique_ptr<DovecotPeer> peer_;
  static std::string start_failure_;
  static std::optional<std::string> previous_trust_file_;
};

}  // namespace tervalo::test

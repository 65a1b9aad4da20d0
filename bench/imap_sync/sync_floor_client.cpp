#include "sync_floor_client.hpp"

#include <array>
#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>
#include <asio/write.hpp>
#include <stdexcept>
#include <vector>

namespace tervalo::bench {
namespace {

// What the sync pass asks for each new message.
constexpr const char* kSummaryItems =
    "(UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])";

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

class RawSession {
 public:
  explicit RawSession(const FloorTarget& target) : tls_(io_, context()) {
    asio::ip::tcp::resolver resolver(io_);
    asio::connect(tls_.next_layer(), resolver.resolve(target.host, std::to_string(target.port)));
    SSL_set_tlsext_host_name(tls_.native_handle(), target.host.c_str());
    tls_.set_verify_callback(asio::ssl::host_name_verification(target.host));
    tls_.handshake(asio::ssl::stream_base::client);
  }

  // Sends one command and reads until its tagged completion line has arrived in full. With
  // `keep`, the whole answer is kept in `kept()`; otherwise only a window to find the tag in.
  void command(const std::string& text, bool keep = false) {
    const std::string tag = "f" + std::to_string(++tags_);
    asio::write(tls_, asio::buffer(tag + " " + text + "\r\n"));
    const std::string marker = "\n" + tag + " ";
    // The end of what came before stays, so a tag line split over two reads is still found.
    std::string window = "\n";
    while (true) {
      const std::size_t got = tls_.read_some(asio::buffer(buffer_));
      bytes_ += got;
      window.append(buffer_.data(), got);
      if (const auto at = window.find(marker); at != std::string::npos) {
        const auto line_end = window.find("\r\n", at + 1);
        if (line_end == std::string::npos) continue;
        if (window.compare(at + marker.size(), 2, "OK") != 0) {
          throw std::runtime_error(window.substr(at + 1, line_end - at - 1));
        }
        if (keep) kept_ = std::move(window);
        return;
      }
      if (!keep && window.size() > marker.size()) window.erase(0, window.size() - marker.size());
    }
  }

  const std::string& kept() const { return kept_; }
  std::size_t bytes() const { return bytes_; }

 private:
  static asio::ssl::context& context() {
    static asio::ssl::context shared = [] {
      asio::ssl::context made(asio::ssl::context::tls_client);
      made.set_default_verify_paths();
      made.set_verify_mode(asio::ssl::verify_peer);
      return made;
    }();
    return shared;
  }

  asio::io_context io_;
  asio::ssl::stream<asio::ip::tcp::socket> tls_;
  std::array<char, 65536> buffer_{};
  std::string kept_;
  std::size_t bytes_ = 0;
  unsigned tags_ = 0;
};

// The lines of an answer that start with `prefix`, without it and without their line ends.
std::vector<std::string> lines_after(const std::string& answer, const std::string& prefix) {
  std::vector<std::string> found;
  for (std::size_t at = answer.find(prefix); at != std::string::npos;
       at = answer.find(prefix, at + 1)) {
    if (at != 0 && answer[at - 1] != '\n') continue;
    const auto end = answer.find("\r\n", at);
    found.push_back(answer.substr(at + prefix.size(), end - at - prefix.size()));
  }
  return found;
}

// The mailbox name at the end of a LIST line: an atom or a quoted string without escapes, as
// the benchmark's plain names are.
std::string listed_name(const std::string& line) {
  if (line.ends_with('"')) {
    const auto open = line.rfind('"', line.size() - 2);
    return line.substr(open + 1, line.size() - open - 2);
  }
  return line.substr(line.rfind(' ') + 1);
}

}  // namespace

std::size_t run_sync_floor(const FloorTarget& target) {
  RawSession session(target);
  session.command("LOGIN " + quoted(target.user) + " " + quoted(target.password));
  session.command("LIST \"\" *", true);
  std::vector<std::string> mailboxes;
  for (const std::string& line : lines_after(session.kept(), "* LIST ")) {
    mailboxes.push_back(listed_name(line));
  }
  for (const std::string& mailbox : mailboxes) {
    session.command("SELECT " + quoted(mailbox));
    session.command(std::string("UID FETCH 1:* ") + kSummaryItems);
    session.command("UID SEARCH ALL");
  }
  session.command("LOGOUT");
  return session.bytes();
}

}  // namespace tervalo::bench

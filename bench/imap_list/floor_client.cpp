#include "floor_client.hpp"

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>
#include <asio/write.hpp>
#include <stdexcept>

namespace tervalo::bench {
namespace {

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
  RawSession(const FloorTarget& target) : tls_(io_, context()) {
    asio::ip::tcp::resolver resolver(io_);
    asio::connect(tls_.next_layer(), resolver.resolve(target.host, std::to_string(target.port)));
    SSL_set_tlsext_host_name(tls_.native_handle(), target.host.c_str());
    tls_.set_verify_callback(asio::ssl::host_name_verification(target.host));
    tls_.handshake(asio::ssl::stream_base::client);
  }

  // Sends one command and reads until its tagged completion line has arrived in full.
  void command(const std::string& text) {
    const std::string tag = "f" + std::to_string(++tags_);
    asio::write(tls_, asio::buffer(tag + " " + text + "\r\n"));
    const std::string marker = "\n" + tag + " ";
    std::string window = "\n";  // the end of what came before: a tag line may span two reads
    while (true) {
      const std::size_t got = tls_.read_some(asio::buffer(buffer_));
      bytes_ += got;
      window.append(buffer_.data(), got);
      if (const auto at = window.find(marker); at != std::string::npos) {
        const auto line_end = window.find("\r\n", at + 1);
        if (line_end == std::string::npos) {
          window.erase(0, at);  // keep the tag line and wait for its end
          continue;
        }
        const std::string status = window.substr(at + marker.size(), 2);
        if (status != "OK") throw std::runtime_error(window.substr(at + 1, line_end - at - 1));
        return;
      }
      if (window.size() > marker.size()) window.erase(0, window.size() - marker.size());
    }
  }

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
  std::size_t bytes_ = 0;
  unsigned tags_ = 0;
};

}  // namespace

std::size_t run_floor_session(const FloorTarget& target, const std::vector<std::string>& commands) {
  RawSession session(target);
  session.command("LOGIN " + quoted(target.user) + " " + quoted(target.password));
  session.command("SELECT " + quoted(target.mailbox));
  for (const std::string& command : commands) session.command(command);
  session.command("LOGOUT");
  return session.bytes();
}

}  // namespace tervalo::bench

/*
 * A bare IMAP client over TLS. Commands get the increasing tags f1, f2 and so on, and each call
 * reads raw bytes until that tag's completion line arrives, counting the bytes and checking only
 * for OK. All sessions share one verifying TLS context, and each session adds its own host-name
 * check.
 */
#include "raw_session.hpp"

#include <asio/connect.hpp>
#include <asio/write.hpp>
#include <stdexcept>

namespace tervalo::bench {
namespace {

asio::ssl::context& shared_context() {
  // The context is a function-local static, built once and shared by every session.
  static asio::ssl::context shared = [] {
    asio::ssl::context made(asio::ssl::context::tls_client);
    made.set_default_verify_paths();
    made.set_verify_mode(asio::ssl::verify_peer);
    return made;
  }();
  return shared;
}

}  // namespace

std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    // Quotes and backslashes are escaped, so a"b becomes "a\"b".
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

RawSession::RawSession(const std::string& host, std::uint16_t port) : tls_(io_, shared_context()) {
  asio::ip::tcp::resolver resolver(io_);
  asio::connect(tls_.next_layer(), resolver.resolve(host, std::to_string(port)));
  // The server name is sent with the handshake so the server can choose its certificate.
  SSL_set_tlsext_host_name(tls_.native_handle(), host.c_str());
  tls_.set_verify_callback(asio::ssl::host_name_verification(host));
  tls_.handshake(asio::ssl::stream_base::client);
}

void RawSession::command(const std::string& text, bool keep) {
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
      // The completion line has not ended yet, so keep reading.
      if (line_end == std::string::npos) continue;
      if (window.compare(at + marker.size(), 2, "OK") != 0) {
        throw std::runtime_error(window.substr(at + 1, line_end - at - 1));
      }
      if (keep) kept_ = std::move(window);
      return;
    }
    // For tag f3 the marker "\nf3 " is four bytes, so at most four bytes carry over between reads.
    if (!keep && window.size() > marker.size()) window.erase(0, window.size() - marker.size());
  }
}

}  // namespace tervalo::bench

#pragma once
// A bare IMAP session over verified TLS for the benchmarks' protocol floor: it sends commands and
// reads the answers' bytes up to each tagged completion without parsing them.
#include <array>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>
#include <cstddef>
#include <cstdint>
#include <string>

namespace tervalo::bench {

// `text` as an IMAP quoted string.
std::string quoted(const std::string& text);

class RawSession {
 public:
  // Connects and completes the TLS handshake, checking the certificate against `host`.
  RawSession(const std::string& host, std::uint16_t port);

  // Sends one command and reads until its tagged completion line has arrived in full; throws
  // unless it is OK. With `keep`, the whole answer is kept in `kept()`; otherwise only a window
  // to find the tag in.
  void command(const std::string& text, bool keep = false);

  const std::string& kept() const { return kept_; }
  std::size_t bytes() const { return bytes_; }

 private:
  asio::io_context io_;
  asio::ssl::stream<asio::ip::tcp::socket> tls_;
  std::array<char, 65536> buffer_{};
  std::string kept_;
  std::size_t bytes_ = 0;
  unsigned tags_ = 0;
};

}  // namespace tervalo::bench

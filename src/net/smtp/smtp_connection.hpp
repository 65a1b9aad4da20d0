#pragma once
// The byte side of an SMTP session: TCP, the STARTTLS upgrade in place, and replies read with
// a time limit on every wait. Everything asio and OpenSSL report becomes an error text.
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <string>

#include "net/smtp/smtp_reply.hpp"

namespace tervalo::smtp {

struct Limits {
  std::chrono::milliseconds connect = std::chrono::seconds(30);
  // Each exchange: a server that neither takes bytes nor answers for this long fails the send.
  std::chrono::milliseconds progress = std::chrono::seconds(60);
};

template <class T>
using Outcome = std::expected<T, std::string>;

class Connection {
 public:
  // Resolves `host` and connects to the first address that accepts, in plain text.
  static asio::awaitable<Outcome<std::unique_ptr<Connection>>> open(std::string host,
                                                                    std::uint16_t port,
                                                                    Limits limits);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  asio::awaitable<Outcome<Reply>> read_reply();
  asio::awaitable<Outcome<void>> write(const std::string& bytes);
  // A line and CRLF, then the server's reply.
  asio::awaitable<Outcome<Reply>> command(const std::string& line);

  // The client side of the TLS handshake after the server's "220" to STARTTLS: TLS 1.2 or
  // newer, the certificate verified against the trust store and `host`.
  asio::awaitable<Outcome<void>> start_tls(const std::string& host);

 private:
  struct State;
  explicit Connection(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace tervalo::smtp

#pragma once
// The byte side of an IMAP session: TCP, TLS and the response parser, with time limits on
// every wait. Everything asio and OpenSSL report is turned into error values here.
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "net/imap/imap_error.hpp"
#include "net/imap/imap_response.hpp"
#include "net/imap/imap_results.hpp"

namespace tervalo::imap {

class Transport {
 public:
  using Deadline = std::chrono::steady_clock::time_point;

  // Resolves `host`, connects to the first address that accepts, and runs the TLS handshake:
  // TLS 1.2 or newer, `host` as SNI, the certificate verified against the default trust store
  // (SSL_CERT_FILE and SSL_CERT_DIR are honoured) and against `host`. Errors read
  // "IMAP connect: " or "IMAP TLS: " followed by the cause.
  static asio::awaitable<std::expected<std::unique_ptr<Transport>, std::string>> connect(
      std::string host, std::uint16_t port, Limits limits);

  ~Transport();
  Transport(const Transport&) = delete;
  Transport& operator=(const Transport&) = delete;

  asio::awaitable<Result<void>> write(const std::string& bytes, Stage stage);

  // The next response. A server that sends nothing for the progress limit fails the wait.
  asio::awaitable<Result<Response>> next_response(Stage stage);

  // The next response, or nothing when `deadline` passes first; the session stays usable.
  asio::awaitable<Result<std::optional<Response>>> next_response_before(Deadline deadline,
                                                                        Stage stage);

  // A response that has already arrived in full, without waiting for more bytes.
  std::optional<Result<Response>> buffered_response(Stage stage);

  // Closes the connection without a word to the server.
  void close();

 private:
  struct Connection;
  Transport(std::unique_ptr<Connection> connection, Limits limits);

  // Reads once into the parser: true when bytes came, false when the deadline passed first.
  asio::awaitable<Result<bool>> read_more(Deadline deadline, Stage stage);
  // Appends to the first `received` bytes of the read buffer the records that the TLS engine
  // already holds, without waiting: servers write records of a few KiB and a read hands over
  // one, so this saves a round through the scheduler per record. Answers the new length.
  std::size_t take_buffered_records(std::size_t received);
  Error fail(ErrorKind kind, Stage stage, std::string text);

  std::unique_ptr<Connection> connection_;
  Limits limits_;
  std::optional<Error> failure_;
};

}  // namespace tervalo::imap

/*
 * Owns one TLS connection to an IMAP server and turns it into a stream of parsed responses.
 * connect builds a Connection, then resolves, connects and handshakes, racing each step against
 * the Connection's single timer. Afterwards, write sends bytes, and next_response or
 * next_response_before hand out responses. buffered_response asks the parser first; only when the
 * parser holds no whole response does read_more wait for bytes, feed them in and try again. Every
 * wait re-arms that one timer, which cancels any other wait on it, so calls must not overlap. The
 * first failure is stored in failure_ and the socket is closed. Later reads and write slices
 * answer that stored error.
 */
#include "net/imap/imap_transport.hpp"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <algorithm>
#include <array>
#include <asio/connect.hpp>
#include <asio/experimental/deferred.hpp>
#include <asio/experimental/parallel_group.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl.hpp>
#include <asio/steady_timer.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <exception>
#include <utility>

#include "net/imap/imap_response_parser.hpp"
#include "net/tls/tls_client_context.hpp"

namespace tervalo::imap {

namespace {

using asio::experimental::deferred;
using asio::experimental::make_parallel_group;
using asio::experimental::wait_for_one;

// Size of the buffer each receive fills, and the cap on what take_buffered_records can add to it.
constexpr std::size_t read_chunk = 64 * 1024;
// Bytes handed to one async_write, each slice with its own progress deadline: a 150 KiB write goes
// out as 64, 64 and 22 KiB.
constexpr std::size_t write_slice = 64 * 1024;

// Whole seconds are written as seconds and anything else in milliseconds, so 30000 ms reads "30 s"
// and 1500 ms reads "1500 ms".
std::string describe(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

// These errors become connection_lost; any other error becomes a generic io failure carrying its
// message.
bool means_connection_lost(const std::error_code& error) {
  return error == asio::error::eof || error == asio::ssl::error::stream_truncated ||
         error == asio::error::connection_reset || error == asio::error::broken_pipe ||
         error == asio::error::connection_aborted;
}

}  // namespace

struct Transport::Connection {
  Connection(const asio::any_io_executor& executor, std::shared_ptr<asio::ssl::context> tls)
      : tls_context(std::move(tls)), stream(executor, *tls_context), timer(executor) {}

  // Must be declared before stream. Members are built in declaration order and destroyed in
  // reverse, and stream is built from *tls_context, so the context outlives the stream that uses
  // it.
  std::shared_ptr<asio::ssl::context> tls_context;
  asio::ssl::stream<asio::ip::tcp::socket> stream;
  // The one timer bounding every wait of this connection: resolve, TCP connect, handshake, each
  // write slice and each read.
  asio::steady_timer timer;
  // Keeps partial responses between reads. read_more feeds it and buffered_response takes whole
  // responses out.
  ResponseParser parser;
  std::array<char, read_chunk> read_buffer{};
  // A TLS failure met while taking buffered records, reported by the next read so that the
  // bytes before it are parsed first.
  std::error_code held_read_error;
};

Transport::Transport(std::unique_ptr<Connection> connection, Limits limits)
    : connection_(std::move(connection)), limits_(limits) {}

Transport::~Transport() {
  close();
}

// Errors from closing are dropped. connection_ stays set, so calls after close still find a
// Connection to touch.
void Transport::close() {
  if (!connection_) return;
  std::error_code ignored;
  connection_->timer.cancel();
  connection_->stream.lowest_layer().close(ignored);
}

asio::awaitable<std::expected<std::unique_ptr<Transport>, std::string>> Transport::connect(
    std::string host, std::uint16_t port, Limits limits) {
  auto executor = co_await asio::this_coro::executor;
  const std::string connect_prefix = "IMAP connect: ";
  const std::string tls_prefix = "IMAP TLS: ";
  // An empty name would make the resolver answer the local host.
  if (host.empty()) co_return std::unexpected(connect_prefix + "could not resolve to any address");

  // A failure to build the client TLS context is reported before any network work starts.
  auto tls = net::tls_client_context();
  if (!tls) co_return std::unexpected(tls_prefix + tls.error());
  std::unique_ptr<Connection> connection;
  try {
    // Building the SSL stream may throw; the exception text becomes a TLS error instead of
    // escaping the coroutine.
    connection = std::make_unique<Connection>(executor, std::move(*tls));
  } catch (const std::exception& failure) {
    co_return std::unexpected(tls_prefix + failure.what());
  }
  auto& timer = connection->timer;

  // A lookup already running in the system resolver cannot be interrupted: when the limit
  // passes first, the time-out is reported as soon as the resolver gives up or answers.
  timer.expires_after(limits.connect);
  asio::ip::tcp::resolver resolver(executor);
  // order[0] is the index of the operation that finished first: 0 for the resolver, 1 for the
  // timer, and the other one is cancelled. The expiry set above is not reset before the TCP
  // connect, so resolving and connecting share one connect limit.
  auto [resolve_order, resolve_error, endpoints, resolve_timer_error] =
      co_await make_parallel_group(resolver.async_resolve(host, std::to_string(port), deferred),
                                   timer.async_wait(deferred))
          .async_wait(wait_for_one(), asio::use_awaitable);
  (void)resolve_timer_error;
  if (resolve_order[0] == 1) {
    co_return std::unexpected(connect_prefix + "timed out after " + describe(limits.connect));
  }
  if (resolve_error) co_return std::unexpected(connect_prefix + resolve_error.message());
  // A lookup that answers no address gets the same text as an empty host.
  if (endpoints.empty()) {
    co_return std::unexpected(connect_prefix + "could not resolve to any address");
  }

  // asio::async_connect tries the addresses in turn and reports the last attempt's failure.
  auto& socket = connection->stream.next_layer();
  auto [connect_order, connect_error, endpoint, connect_timer_error] =
      co_await make_parallel_group(asio::async_connect(socket, endpoints, deferred),
                                   timer.async_wait(deferred))
          .async_wait(wait_for_one(), asio::use_awaitable);
  (void)endpoint;
  (void)connect_timer_error;
  if (connect_order[0] == 1) {
    co_return std::unexpected(connect_prefix + "timed out after " + describe(limits.connect));
  }
  if (connect_error) co_return std::unexpected(connect_prefix + connect_error.message());

  auto& stream = connection->stream;
  // A value from prepare_tls_peer is the reason the peer could not be set up for host, and it ends
  // the attempt before the handshake.
  if (auto refused = net::prepare_tls_peer(stream.native_handle(), host)) {
    co_return std::unexpected(tls_prefix + *refused);
  }
  // Asio asks OpenSSL to free its record buffers whenever they run empty, so every record of a
  // large answer would allocate one anew: a block of 17 KB, whose allocation makes the allocator
  // merge every small block freed since the last one. A session keeps its two buffers instead.
  SSL_clear_mode(stream.native_handle(), SSL_MODE_RELEASE_BUFFERS);
  // The handshake gets a fresh connect limit of its own.
  timer.expires_after(limits.connect);
  auto [handshake_order, handshake_error, handshake_timer_error] =
      co_await make_parallel_group(stream.async_handshake(asio::ssl::stream_base::client, deferred),
                                   timer.async_wait(deferred))
          .async_wait(wait_for_one(), asio::use_awaitable);
  (void)handshake_timer_error;
  if (handshake_order[0] == 1) {
    co_return std::unexpected(tls_prefix + "timed out after " + describe(limits.connect));
  }
  if (handshake_error) {
    co_return std::unexpected(tls_prefix +
                              net::describe_tls_failure(handshake_error, stream.native_handle()));
  }
  // Built with new because the constructor is private, which make_unique cannot reach.
  co_return std::unique_ptr<Transport>(new Transport(std::move(connection), limits));
}

// Only the first failure is kept. A later call, such as a connection_lost after a timeout, still
// answers the timeout. Closing here means every failure ends the session.
Error Transport::fail(ErrorKind kind, Stage stage, std::string text) {
  if (!failure_) failure_ = Error{kind, stage, std::move(text)};
  close();
  return *failure_;
}

asio::awaitable<Result<void>> Transport::write(const std::string& bytes, Stage stage) {
  auto& connection = *connection_;
  // Written in slices with a deadline each, so that a large APPEND to a slow server counts as
  // progress for as long as the server keeps taking bytes.
  for (std::size_t offset = 0; offset < bytes.size(); offset += write_slice) {
    // A stored failure stops the write before the next slice is sent. Empty bytes skip the loop
    // and succeed.
    if (failure_) co_return std::unexpected(*failure_);
    auto slice = asio::buffer(bytes.data() + offset, std::min(write_slice, bytes.size() - offset));
    // Each slice gets a full progress limit, measured from its own start.
    connection.timer.expires_after(limits_.progress);
    auto [order, write_error, written, timer_error] =
        co_await make_parallel_group(asio::async_write(connection.stream, slice, deferred),
                                     connection.timer.async_wait(deferred))
            .async_wait(wait_for_one(), asio::use_awaitable);
    (void)timer_error;
    // Checked before the order, so a slice that completed without error wins even if the timer
    // fired too.
    if (written == slice.size() && !write_error) continue;
    // The slice may be partly sent, which leaves the session unusable, so fail closes it.
    if (order[0] == 1) {
      co_return std::unexpected(
          fail(ErrorKind::timeout, stage,
               "io: timed out: no progress for " + describe(limits_.progress)));
    }
    if (means_connection_lost(write_error)) {
      co_return std::unexpected(fail(ErrorKind::connection_lost, stage, "connection lost"));
    }
    co_return std::unexpected(fail(ErrorKind::io, stage, "io: " + write_error.message()));
  }
  co_return Result<void>{};
}

// Calls SSL_read directly on the native handle, outside asio, until the buffer is full or the
// engine has nothing decrypted left. Example: after 16 KiB arrive, records are added until 64 KiB
// or until the engine needs socket bytes.
std::size_t Transport::take_buffered_records(std::size_t received) {
  auto& connection = *connection_;
  SSL* ssl = connection.stream.native_handle();
  while (received < connection.read_buffer.size()) {
    // SSL_get_error consults the thread's error queue, so the queue is emptied before each
    // SSL_read to keep stale entries from deciding the reason.
    ERR_clear_error();
    const int taken = SSL_read(ssl, connection.read_buffer.data() + received,
                               static_cast<int>(connection.read_buffer.size() - received));
    if (taken > 0) {
      received += static_cast<std::size_t>(taken);
      continue;
    }
    const int reason = SSL_get_error(ssl, taken);
    // The server's close_notify is stored as eof, so the bytes already taken are parsed before the
    // loss is reported.
    if (reason == SSL_ERROR_ZERO_RETURN) {
      connection.held_read_error = asio::error::eof;
    } else if (reason == SSL_ERROR_SSL) {
      // The OpenSSL code is placed in asio's ssl category, so read_more words it like any other
      // asio TLS error.
      connection.held_read_error =
          std::error_code(static_cast<int>(ERR_get_error()), asio::error::get_ssl_category());
    }
    // Anything else means the engine needs more bytes from the socket.
    ERR_clear_error();
    break;
  }
  return received;
}

asio::awaitable<Result<bool>> Transport::read_more(Deadline deadline, Stage stage) {
  if (failure_) co_return std::unexpected(*failure_);
  auto& connection = *connection_;
  // The exchange clears the held error, so it is reported exactly once, on the read after the
  // bytes it followed.
  if (auto held = std::exchange(connection.held_read_error, {})) {
    if (means_connection_lost(held)) {
      co_return std::unexpected(fail(ErrorKind::connection_lost, stage, "connection lost"));
    }
    co_return std::unexpected(fail(ErrorKind::io, stage, "io: " + held.message()));
  }
  // An absolute deadline, which lets next_response_before spread one deadline over several reads.
  connection.timer.expires_at(deadline);
  auto [order, read_error, received, timer_error] =
      co_await make_parallel_group(
          connection.stream.async_read_some(asio::buffer(connection.read_buffer), deferred),
          connection.timer.async_wait(deferred))
          .async_wait(wait_for_one(), asio::use_awaitable);
  (void)timer_error;
  // Bytes that arrived just as the timer fired still count; dropping them would desynchronise
  // the session.
  if (received > 0) {
    // The rest of the buffer is filled from records the TLS engine already holds before the parser
    // sees anything.
    received = take_buffered_records(received);
    connection.parser.feed(std::string_view(connection.read_buffer.data(), received));
    co_return true;
  }
  // The timer won with no bytes. This is not a failure here; the caller decides whether it ends
  // the session.
  if (order[0] == 1) co_return false;
  if (means_connection_lost(read_error)) {
    co_return std::unexpected(fail(ErrorKind::connection_lost, stage, "connection lost"));
  }
  co_return std::unexpected(fail(ErrorKind::io, stage, "io: " + read_error.message()));
}

// parser.next answers nothing when no whole response is buffered, an error text for bytes it
// cannot parse, or the response. A parse error fails and closes the session.
std::optional<Result<Response>> Transport::buffered_response(Stage stage) {
  auto parsed = connection_->parser.next();
  if (!parsed) return std::nullopt;
  if (!*parsed) return std::unexpected(fail(ErrorKind::parse, stage, "parse: " + parsed->error()));
  return std::move(**parsed);
}

asio::awaitable<Result<Response>> Transport::next_response(Stage stage) {
  if (failure_) co_return std::unexpected(*failure_);
  while (true) {
    // Buffered responses are served before any read, so several responses from one read come out
    // one per call without waiting.
    if (auto response = buffered_response(stage)) co_return std::move(*response);
    auto progressed =
        co_await read_more(std::chrono::steady_clock::now() + limits_.progress, stage);
    if (!progressed) co_return std::unexpected(progressed.error());
    // Silence for the full limit fails and closes the session, unlike in next_response_before.
    if (!*progressed) {
      co_return std::unexpected(
          fail(ErrorKind::timeout, stage,
               "io: timed out: no progress for " + describe(limits_.progress)));
    }
  }
}

asio::awaitable<Result<std::optional<Response>>> Transport::next_response_before(Deadline deadline,
                                                                                 Stage stage) {
  if (failure_) co_return std::unexpected(*failure_);
  while (true) {
    if (auto response = buffered_response(stage)) {
      // A parse failure has already gone through fail; only its error is passed on.
      if (!*response) co_return std::unexpected(response->error());
      co_return std::move(**response);
    }
    auto progressed = co_await read_more(deadline, stage);
    if (!progressed) co_return std::unexpected(progressed.error());
    // The deadline passed without a whole response. fail is not called, so the connection stays
    // usable and bytes already fed stay in the parser.
    if (!*progressed) co_return std::nullopt;
  }
}

}  // namespace tervalo::imap

/*
 * Implements Connection over one asio ssl::stream: the plain TCP layer carries the session until
 * start_tls succeeds, and the TLS layer carries it afterwards, with the secured flag choosing
 * which. Every wait races its operation against one shared steady_timer in a parallel group, and
 * whichever finishes first cancels the other. The connect limit bounds resolving, connecting and
 * the handshake; the progress limit bounds each single read or write. After open, every failure
 * goes through State::fail, which keeps the first error text, closes the socket and makes every
 * later call return that text. Bytes read land in a fixed buffer and are fed to a ReplyReader,
 * which hands back whole replies.
 */
#include "net/smtp/smtp_connection.hpp"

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
#include <optional>
#include <utility>

#include "net/tls/tls_client_context.hpp"

namespace tervalo::smtp {
namespace {

using asio::experimental::deferred;
using asio::experimental::make_parallel_group;
using asio::experimental::wait_for_one;

// The size of one read. A reply longer than this arrives over several reads, and ReplyReader joins
// them.
constexpr std::size_t kReadChunk = 16 * 1024;

// For example, 60000 ms gives "timed out after 60 s".
std::string timed_out(std::chrono::milliseconds limit) {
  return "timed out after " + std::to_string(limit.count() / 1000) + " s";
}

}  // namespace

// tls_context is declared before stream because members are built in declaration order and the
// stream is built from *tls_context. The shared_ptr keeps that context alive for this connection
// even after tls_client_context caches a new one.
struct Connection::State {
  State(const asio::any_io_executor& executor, std::shared_ptr<asio::ssl::context> tls)
      : tls_context(std::move(tls)), stream(executor, *tls_context), timer(executor) {}

  std::shared_ptr<asio::ssl::context> tls_context;
  asio::ssl::stream<asio::ip::tcp::socket> stream;
  asio::steady_timer timer;
  bool secured = false;
  Limits limits;
  ReplyReader replies;
  std::array<char, kReadChunk> read_buffer{};
  std::optional<std::string> failure;  // once set, the connection is closed and unusable

  // Only the first failure text is kept; a later call closes again and returns that first text.
  // Errors from closing are ignored.
  std::string fail(std::string text) {
    if (!failure) failure = std::move(text);
    std::error_code ignored;
    timer.cancel();
    stream.lowest_layer().close(ignored);
    return *failure;
  }

  // Reads once from whichever layer carries the session now.
  template <class Stream>
  asio::awaitable<Outcome<std::size_t>> read_some(Stream& layer) {
    // The timer is re-armed for each read, so the progress limit applies to each wait and not to
    // the whole session.
    timer.expires_after(limits.progress);
    auto [order, error, received, timer_error] =
        co_await make_parallel_group(layer.async_read_some(asio::buffer(read_buffer), deferred),
                                     timer.async_wait(deferred))
            .async_wait(wait_for_one(), asio::use_awaitable);
    (void)timer_error;
    // Received bytes win over any error or timeout, so data that arrived together with a close is
    // still used.
    if (received > 0) co_return received;
    // order[0] == 1 means the timer finished first and the read was cancelled.
    if (order[0] == 1) co_return std::unexpected(fail(timed_out(limits.progress)));
    // A plain close shows up as eof on the TCP layer, and a close without TLS shutdown as
    // stream_truncated on the TLS layer; both give the same message.
    if (error == asio::error::eof || error == asio::ssl::error::stream_truncated) {
      co_return std::unexpected(fail("connection closed by the server"));
    }
    co_return std::unexpected(fail(error.message()));
  }

  template <class Stream>
  asio::awaitable<Outcome<void>> write_all(Stream& layer, const std::string& bytes) {
    timer.expires_after(limits.progress);
    auto [order, error, written, timer_error] =
        co_await make_parallel_group(asio::async_write(layer, asio::buffer(bytes), deferred),
                                     timer.async_wait(deferred))
            .async_wait(wait_for_one(), asio::use_awaitable);
    (void)timer_error;
    // async_write completes only once every byte is written or an error occurs, so anything else
    // is a failure or a timeout.
    if (!error && written == bytes.size()) co_return Outcome<void>{};
    if (order[0] == 1) co_return std::unexpected(fail(timed_out(limits.progress)));
    co_return std::unexpected(fail(error.message()));
  }
};

Connection::Connection(std::unique_ptr<State> state) : state_(std::move(state)) {}

// Closes the socket even when fail never ran, so a Connection dropped after QUIT or after an error
// leaves nothing open.
Connection::~Connection() {
  std::error_code ignored;
  state_->timer.cancel();
  state_->stream.lowest_layer().close(ignored);
}

// Errors here skip fail: the State is destroyed when the coroutine returns, and that closes the
// socket.
asio::awaitable<Outcome<std::unique_ptr<Connection>>> Connection::open(std::string host,
                                                                       std::uint16_t port,
                                                                       Limits limits) {
  auto executor = co_await asio::this_coro::executor;
  // An empty name would make the resolver answer the local host.
  if (host.empty()) co_return std::unexpected(std::string("could not resolve to any address"));
  // The TLS context is obtained before any network activity, so an unusable trust store fails
  // without connecting.
  auto tls = net::tls_client_context();
  if (!tls) co_return std::unexpected(std::move(tls.error()));
  auto state = std::make_unique<State>(executor, std::move(*tls));
  state->limits = limits;

  // One expiry covers both resolving and connecting, so the connect limit bounds their sum: a
  // resolve taking 10 s leaves 20 s of the default 30 s for connecting.
  state->timer.expires_after(limits.connect);
  asio::ip::tcp::resolver resolver(executor);
  auto [resolve_order, resolve_error, endpoints, resolve_timer_error] =
      co_await make_parallel_group(resolver.async_resolve(host, std::to_string(port), deferred),
                                   state->timer.async_wait(deferred))
          .async_wait(wait_for_one(), asio::use_awaitable);
  (void)resolve_timer_error;
  if (resolve_order[0] == 1) co_return std::unexpected(timed_out(limits.connect));
  if (resolve_error) co_return std::unexpected(resolve_error.message());
  if (endpoints.empty()) co_return std::unexpected(std::string("could not resolve to any address"));

  // async_connect tries the endpoints in the resolver's order and stops at the first one that
  // accepts.
  auto [connect_order, connect_error, endpoint, connect_timer_error] =
      co_await make_parallel_group(
          asio::async_connect(state->stream.next_layer(), endpoints, deferred),
          state->timer.async_wait(deferred))
          .async_wait(wait_for_one(), asio::use_awaitable);
  (void)endpoint;
  (void)connect_timer_error;
  if (connect_order[0] == 1) co_return std::unexpected(timed_out(limits.connect));
  if (connect_error) co_return std::unexpected(connect_error.message());
  // The constructor is private, so make_unique cannot reach it.
  co_return std::unique_ptr<Connection>(new Connection(std::move(state)));
}

// Replies already in the buffer are returned before any read, since one read can carry more than
// one reply. A malformed reply fails the whole connection.
asio::awaitable<Outcome<Reply>> Connection::read_reply() {
  auto& state = *state_;
  while (true) {
    if (state.failure) co_return std::unexpected(*state.failure);
    if (auto reply = state.replies.next()) {
      if (!*reply) co_return std::unexpected(state.fail(std::move(reply->error())));
      co_return std::move(**reply);
    }
    // (No conditional operator around co_await: g++ 12 destroys its result twice.)
    Outcome<std::size_t> received;
    if (state.secured) {
      received = co_await state.read_some(state.stream);
    } else {
      received = co_await state.read_some(state.stream.next_layer());
    }
    // The read has already gone through fail, which closed the connection.
    if (!received) co_return std::unexpected(std::move(received.error()));
    state.replies.feed(std::string_view(state.read_buffer.data(), *received));
  }
}

asio::awaitable<Outcome<void>> Connection::write(const std::string& bytes) {
  auto& state = *state_;
  if (state.failure) co_return std::unexpected(*state.failure);
  if (state.secured) co_return co_await state.write_all(state.stream, bytes);
  co_return co_await state.write_all(state.stream.next_layer(), bytes);
}

// Callers pass the line without CRLF. The reply is read only if the whole line was written.
asio::awaitable<Outcome<Reply>> Connection::command(const std::string& line) {
  auto written = co_await write(line + "\r\n");
  if (!written) co_return std::unexpected(std::move(written.error()));
  co_return co_await read_reply();
}

// Must directly follow the server's 220 to STARTTLS. The handshake is bounded by the connect
// limit, not the progress limit.
asio::awaitable<Outcome<void>> Connection::start_tls(const std::string& host) {
  auto& state = *state_;
  if (state.failure) co_return std::unexpected(*state.failure);
  // The name to verify is set before the handshake because the certificate is checked during it.
  if (auto refused = net::prepare_tls_peer(state.stream.native_handle(), host)) {
    co_return std::unexpected(state.fail(std::move(*refused)));
  }
  state.timer.expires_after(state.limits.connect);
  auto [order, error, timer_error] =
      co_await make_parallel_group(
          state.stream.async_handshake(asio::ssl::stream_base::client, deferred),
          state.timer.async_wait(deferred))
          .async_wait(wait_for_one(), asio::use_awaitable);
  (void)timer_error;
  if (order[0] == 1)
    co_return std::unexpected(state.fail("TLS: " + timed_out(state.limits.connect)));
  if (error) {
    auto reason = net::describe_tls_failure(error, state.stream.native_handle());
    co_return std::unexpected(state.fail("TLS: " + reason));
  }
  // Whatever the server sent before the handshake is no reply to anything after it.
  state.replies = ReplyReader();
  // secured is set only after a successful handshake; from here on, reads and writes go through
  // the TLS layer.
  state.secured = true;
  co_return Outcome<void>{};
}

}  // namespace tervalo::smtp

/*
 * Runs an asio io_context on its own thread, where an accept loop spawns one coroutine per
 * connection. Each connection does the TLS handshake, or stalls when handshake is off, then sends
 * the greeting and walks the script one received line per step, starting from step 0 on every
 * connection. In strict mode a command's literals are fetched and joined into one line first, and
 * strict_refusal may answer in place of the step's reply. The io thread appends received lines and
 * mismatches under mutex_, and the public getters copy them out under the same lock.
 */
#include "peers/scripted_imap_server.hpp"

#include <openssl/ssl.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/read.hpp>
#include <asio/read_until.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>
#include <charconv>
#include <string_view>

#include "util/ascii.hpp"

namespace tervalo::test {

namespace {

using asio::experimental::as_tuple;

// Moves past each inserted tag so that a tag which itself contains "$tag" is not replaced again;
// with tag "A3", "$tag OK $tag" becomes "A3 OK A3".
std::string replace_tag(std::string reply, const std::string& tag) {
  for (auto at = reply.find("$tag"); at != std::string::npos; at = reply.find("$tag", at)) {
    reply.replace(at, 4, tag);
    at += tag.size();
  }
  return reply;
}

// Waits until the client goes away, answering nothing.
template <class Stream>
asio::awaitable<void> stall(Stream& stream) {
  char byte = 0;
  // Reads and discards one byte at a time, so the connection stays open with no reply until a read
  // fails, as it does when the client closes.
  while (true) {
    auto [error, ignored] =
        co_await asio::async_read(stream, asio::buffer(&byte, 1), as_tuple(asio::use_awaitable));
    if (error) co_return;
  }
}

// The size of the synchronizing literal that ends a piece of a command ("... {12}"), if any.
std::optional<std::size_t> literal_size(std::string_view piece) {
  if (!piece.ends_with('}')) return std::nullopt;
  const auto open = piece.rfind('{');
  // Needs at least one character between the braces: "{}" is refused, while "{5}" passes because
  // open + 2 == size - 1 == 2.
  if (open == std::string_view::npos || open + 2 > piece.size() - 1) return std::nullopt;
  std::size_t size = 0;
  const char* last = piece.data() + piece.size() - 1;
  // from_chars must stop exactly at the closing brace, so "{12+}" and "{1x}" give nullopt, while
  // "A1 LOGIN {12}" gives 12.
  auto [end, error] = std::from_chars(piece.data() + open + 1, last, size);
  if (error != std::errc() || end != last) return std::nullopt;
  return size;
}

bool has_8bit(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Flips on every double quote and skips the byte after a backslash inside quotes, so an escaped \"
// does not end the string; bytes of 0x80 and up count only while inside quotes.
bool has_8bit_quoted_string(std::string_view piece) {
  bool quoted = false;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    if (piece[i] == '"') {
      quoted = !quoted;
    } else if (quoted && piece[i] == '\\') {
      ++i;
    } else if (quoted && static_cast<unsigned char>(piece[i]) >= 0x80) {
      return true;
    }
  }
  return false;
}

// The words of a command line after its tag, up to the first literal.
std::vector<std::string_view> words_after_tag(std::string_view line) {
  std::vector<std::string_view> words;
  // Each word is the text between one space and the next, starting at the first space, so "A1 UID
  // SEARCH CHARSET UTF-8" gives UID, SEARCH, CHARSET, UTF-8; two spaces in a row give an empty
  // word.
  std::size_t start = line.find(' ');
  while (start != std::string_view::npos) {
    const std::size_t end = line.find(' ', start + 1);
    words.push_back(line.substr(start + 1, end == std::string_view::npos ? end : end - start - 1));
    start = end;
  }
  return words;
}

}  // namespace

ScriptedImapServer::ScriptedImapServer(ScriptedServerOptions options,
                                       std::vector<ScriptStep> script)
    : tls_(asio::ssl::context::tls_server),
      acceptor_(io_, asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0)),
      options_(std::move(options)),
      script_(std::move(script)) {
  // Binding port 0 lets the system pick a free port, and the actual port is read back here for
  // port().
  port_ = acceptor_.local_endpoint().port();
  // Certificate and key are loaded only when a handshake will happen, so a server that never
  // handshakes needs neither file.
  if (options_.handshake) {
    tls_.use_certificate_chain_file(options_.certificate.string());
    tls_.use_private_key_file(options_.key.string(), asio::ssl::context::pem);
  }
  if (options_.tls_1_1_only) {
    // OpenSSL 3 refuses TLS 1.1 above security level 0.
    SSL_CTX_set_security_level(tls_.native_handle(), 0);
    SSL_CTX_set_cipher_list(tls_.native_handle(), "DEFAULT:@SECLEVEL=0");
    SSL_CTX_set_min_proto_version(tls_.native_handle(), TLS1_1_VERSION);
    SSL_CTX_set_max_proto_version(tls_.native_handle(), TLS1_1_VERSION);
  }
  // The accept loop is queued before io_.run() starts on the thread, so run() has work and does
  // not return at once.
  asio::co_spawn(io_, accept_connections(), asio::detached);
  thread_ = std::thread([this] { io_.run(); });
}

ScriptedImapServer::~ScriptedImapServer() {
  // stop() makes run() return on the server thread, which join depends on; coroutines still
  // suspended are left unfinished.
  io_.stop();
  thread_.join();
}

std::vector<std::string> ScriptedImapServer::received() const {
  // Returns a copy under the lock because the server thread appends to received_ at the same time.
  std::lock_guard lock(mutex_);
  return received_;
}

std::vector<std::string> ScriptedImapServer::mismatches() const {
  std::lock_guard lock(mutex_);
  return mismatches_;
}

asio::awaitable<void> ScriptedImapServer::accept_connections() {
  while (true) {
    // An accept error ends the loop and with it any new connections; sessions that were already
    // spawned keep running.
    auto [error, socket] = co_await acceptor_.async_accept(as_tuple(asio::use_awaitable));
    if (error) co_return;
    asio::co_spawn(io_, run_script(std::move(socket)), asio::detached);
  }
}

asio::awaitable<void> ScriptedImapServer::run_script(asio::ip::tcp::socket socket) {
  // Without a handshake the raw TCP socket is held open with no reply, so the client's TLS
  // handshake never completes.
  if (!options_.handshake) co_return co_await stall(socket);
  asio::ssl::stream<asio::ip::tcp::socket> stream(std::move(socket), tls_);
  auto [handshake_error] = co_await stream.async_handshake(asio::ssl::stream_base::server,
                                                           as_tuple(asio::use_awaitable));
  if (handshake_error) co_return;
  co_await follow_script(stream);
}

// Asks for each literal that ends a piece of the command, reads its bytes and the next piece;
// `line` gets them all. False when the client went away.
template <class Stream>
asio::awaitable<bool> ScriptedImapServer::read_literals(Stream& stream, std::string& input,
                                                        std::string& line,
                                                        std::vector<std::string>& syntax,
                                                        std::vector<std::string>& literals) {
  // Loops while the last piece ends in "{n}", so a command with several literals is read piece by
  // piece; syntax[i] is the text before literals[i].
  while (auto size = literal_size(syntax.back())) {
    const std::string go_ahead = "+ go ahead\r\n";
    auto [write_error, written] =
        co_await asio::async_write(stream, asio::buffer(go_ahead), as_tuple(asio::use_awaitable));
    if (write_error) co_return false;
    // async_read_until may already have buffered literal bytes past the line end, so only the
    // shortfall is read: with {12} and 5 bytes in input, 7 more are read.
    if (input.size() < *size) {
      auto [read_error, read] = co_await asio::async_read(
          stream, asio::dynamic_buffer(input), asio::transfer_exactly(*size - input.size()),
          as_tuple(asio::use_awaitable));
      if (read_error) co_return false;
    }
    // Bytes beyond the literal stay in input as the start of the next piece or command.
    literals.push_back(input.substr(0, *size));
    input.erase(0, *size);
    auto [line_error, piece_length] = co_await asio::async_read_until(
        stream, asio::dynamic_buffer(input), "\r\n", as_tuple(asio::use_awaitable));
    if (line_error) co_return false;
    syntax.push_back(input.substr(0, piece_length - 2));
    input.erase(0, piece_length);
    // For "A1 LOGIN {4}", literal "user" and next piece " {4}", line becomes "A1 LOGIN {4}\r\nuser
    // {4}", and the loop then asks for the second literal.
    line += "\r\n" + literals.back() + syntax.back();
  }
  co_return true;
}

std::optional<std::string> ScriptedImapServer::strict_refusal(
    const std::vector<std::string>& syntax, const std::vector<std::string>& literals) const {
  // The quoted-string check applies to every non-literal piece of any command, before the charset
  // checks that apply only to SEARCH.
  for (const auto& piece : syntax) {
    if (has_8bit_quoted_string(piece)) return "$tag BAD 8-bit bytes in a quoted string\r\n";
  }
  auto words = words_after_tag(syntax.front());
  // A UID prefix is dropped so that UID SEARCH is judged the same way as SEARCH.
  if (!words.empty() && equals_ignoring_ascii_case(words.front(), "UID"))
    words.erase(words.begin());
  if (words.empty() || !equals_ignoring_ascii_case(words.front(), "SEARCH")) return std::nullopt;

  std::string known;
  // The refusal lists the configured charsets separated by spaces, giving "(US-ASCII UTF-8)" with
  // the defaults.
  for (const auto& charset : options_.search_charsets)
    known += (known.empty() ? "" : " ") + charset;
  const std::string refusal = "$tag NO [BADCHARSET (" + known + ")] ";
  // With an explicit CHARSET, a known name matched ignoring case accepts the command and an
  // unknown one refuses it; the literals' bytes are not examined in that case.
  if (words.size() > 2 && equals_ignoring_ascii_case(words[1], "CHARSET")) {
    for (const auto& charset : options_.search_charsets) {
      if (equals_ignoring_ascii_case(charset, words[2])) return std::nullopt;
    }
    return refusal + "Unknown charset\r\n";
  }
  // Without CHARSET, any 8-bit byte in a literal refuses the search; 8-bit quoted strings were
  // already refused above.
  for (const auto& literal : literals) {
    if (has_8bit(literal)) return refusal + "8-bit text in a US-ASCII search\r\n";
  }
  return std::nullopt;
}

template <class Stream>
asio::awaitable<void> ScriptedImapServer::follow_script(Stream& stream) {
  auto [greeting_error, ignored] = co_await asio::async_write(
      stream, asio::buffer(options_.greeting), as_tuple(asio::use_awaitable));
  if (greeting_error) co_return;

  // input lives across commands because async_read_until may read past one line into the next.
  std::string input;
  // Starts as "*" so that a first line which continues a command still has something to put in for
  // "$tag".
  std::string tag = "*";
  // step counts received lines on this connection only; every line moves it on by one, including
  // lines outside the script and refused ones.
  for (std::size_t step = 0;; ++step) {
    auto [read_error, line_length] = co_await asio::async_read_until(
        stream, asio::dynamic_buffer(input), "\r\n", as_tuple(asio::use_awaitable));
    if (read_error) co_return;
    std::string line = input.substr(0, line_length - 2);
    input.erase(0, line_length);
    std::vector<std::string> syntax = {line};
    std::vector<std::string> literals;
    // Without strict, nothing is sent for a literal here, so the script must supply any "+" reply
    // itself, and each piece after a literal arrives as its own step.
    if (options_.strict && !co_await read_literals(stream, input, line, syntax, literals))
      co_return;
    // DONE and the rest of a command after a literal carry no tag of their own: replies still
    // name the tag of the command they belong to.
    bool continues = line == "DONE" || (step < script_.size() && script_[step].continues_command);
    // The tag is the text before the first space; a line with no space becomes its own tag.
    if (!continues) tag = line.substr(0, line.find(' '));
    {
      std::lock_guard lock(mutex_);
      received_.push_back(line);
      // An empty expect matches any line; a mismatch is only recorded, and the step's reply is
      // still sent.
      if (step < script_.size() && line.find(script_[step].expect) == std::string::npos) {
        mismatches_.push_back("expected \"" + script_[step].expect + "\", got \"" + line + "\"");
      }
    }
    if (step >= script_.size()) {
      auto reply = replace_tag("$tag BAD not in the script\r\n", tag);
      co_await asio::async_write(stream, asio::buffer(reply), as_tuple(asio::use_awaitable));
      continue;
    }
    if (options_.strict) {
      // A refusal replaces the reply but still uses up the step, so the script's next step answers
      // the next line.
      if (auto refusal = strict_refusal(syntax, literals)) {
        auto reply = replace_tag(*refusal, tag);
        auto [write_error, written] =
            co_await asio::async_write(stream, asio::buffer(reply), as_tuple(asio::use_awaitable));
        if (write_error) co_return;
        continue;
      }
    }
    const auto& current = script_[step];
    auto reply = replace_tag(current.reply, tag);
    auto [write_error, written] =
        co_await asio::async_write(stream, asio::buffer(reply), as_tuple(asio::use_awaitable));
    if (write_error) co_return;
    // stall keeps the connection open and silent; close shuts the TCP socket without a TLS
    // shutdown.
    if (current.then == ScriptStep::Then::stall) co_return co_await stall(stream);
    if (current.then == ScriptStep::Then::close) {
      stream.lowest_layer().close();
      co_return;
    }
  }
}

}  // namespace tervalo::test

#pragma once
// A fake IMAP server over TLS on 127.0.0.1 that answers from a script: for what a real server
// will not do on request (NO or BAD at odd places, malformed responses, stalls, old TLS,
// a certificate for another host). Every connection runs the script from its first step.
#include <asio/awaitable.hpp>
#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tervalo::test {

struct ScriptStep {
  std::string expect;  // text the client's command line must contain, such as "LOGIN"
  std::string reply;   // sent as is, with every "$tag" replaced by the command's tag
  enum class Then { carry_on, stall, close } then = Then::carry_on;
  // The line is the end of the previous command (the bytes after a literal), not a new one.
  bool continues_command = false;
};

struct ScriptedServerOptions {
  std::filesystem::path certificate;
  std::filesystem::path key;
  bool tls_1_1_only = false;
  // false: accept TCP connections and never start TLS (a stalled handshake)
  bool handshake = true;
  std::string greeting = "* OK scripted server ready\r\n";
  // Behave as a strict server does, before the script answers: ask for every literal with "+"
  // and read it whole (the script then sees the whole command as one line, a literal's bytes
  // after its "{n}\r\n"); answer BAD to 8-bit bytes in a quoted string, which is 7-bit only;
  // and answer NO [BADCHARSET] to a search in a charset outside `search_charsets`, or to 8-bit
  // text in a search that names no charset (it is US-ASCII then). A refusal takes the place of
  // the script step's reply.
  bool strict = false;
  std::vector<std::string> search_charsets = {"US-ASCII", "UTF-8"};
};

class ScriptedImapServer {
 public:
  ScriptedImapServer(ScriptedServerOptions options, std::vector<ScriptStep> script);
  ~ScriptedImapServer();
  ScriptedImapServer(const ScriptedImapServer&) = delete;
  ScriptedImapServer& operator=(const ScriptedImapServer&) = delete;

  std::uint16_t port() const { return port_; }
  // The command lines received so far, without their line ends.
  std::vector<std::string> received() const;
  // Script steps whose expected text was missing from the command line that answered them.
  std::vector<std::string> mismatches() const;

 private:
  asio::awaitable<void> accept_connections();
  asio::awaitable<void> run_script(asio::ip::tcp::socket socket);
  template <class Stream>
  asio::awaitable<void> follow_script(Stream& stream);
  template <class Stream>
  asio::awaitable<bool> read_literals(Stream& stream, std::string& input, std::string& line,
                                      std::vector<std::string>& syntax,
                                      std::vector<std::string>& literals);
  std::optional<std::string> strict_refusal(const std::vector<std::string>& syntax,
                                            const std::vector<std::string>& literals) const;

  asio::io_context io_;
  asio::ssl::context tls_;
  asio::ip::tcp::acceptor acceptor_;
  ScriptedServerOptions options_;
  std::vector<ScriptStep> script_;
  std::uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::vector<std::string> received_;
  std::vector<std::string> mismatches_;
  std::thread thread_;
};

}  // namespace tervalo::test

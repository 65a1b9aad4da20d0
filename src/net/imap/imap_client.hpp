#pragma once
// An asynchronous IMAP4rev1 client over TLS. One client is one session; it is used by one
// coroutine at a time, and each command runs to its tagged completion before it returns.
//
// Completion rules: LIST, UID SEARCH and UID FETCH end at the tagged completion whatever its
// status and hand it over with the data, so a NO or BAD there is no error. Every other command
// answers an error for NO ("no response: " and the server's text) and BAD ("bad response: "
// and the server's text). Destroying a client drops the connection without LOGOUT.
#include <asio/awaitable.hpp>
#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/imap/imap_command_writer.hpp"
#include "net/imap/imap_error.hpp"
#include "net/imap/imap_response.hpp"
#include "net/imap/imap_results.hpp"

namespace tervalo::imap {

class Transport;

class Client {
 public:
  // TCP and TLS (see Transport::connect); the server's greeting is read with the first
  // command's responses. Errors read "IMAP connect: " or "IMAP TLS: " and the cause.
  static asio::awaitable<std::expected<Client, std::string>> connect(std::string host,
                                                                     std::uint16_t port,
                                                                     Limits limits = {});

  Client(Client&&) noexcept;
  Client& operator=(Client&&) noexcept;
  ~Client();

  // LOGIN with both values as quoted strings; a line break in either is refused unsent.
  asio::awaitable<Result<StatusText>> login(std::string user, std::string password);
  asio::awaitable<Result<Capabilities>> capability();
  asio::awaitable<Result<MailboxStatus>> select(std::string mailbox);
  asio::awaitable<Result<MailboxStatus>> examine(std::string mailbox);
  // LIST with `reference` quoted and `pattern` bare when it can be ("*", "%", "Archive/*").
  asio::awaitable<Result<ListResult>> list(std::string reference, std::string pattern);
  // UID SEARCH; texts with 8-bit bytes make it name CHARSET UTF-8 (see SearchCriteria). A
  // server that does not know the charset completes it with NO [BADCHARSET].
  asio::awaitable<Result<SearchResult>> uid_search(SearchCriteria criteria);
  // UID FETCH of a UID set with an item list such as "(UID FLAGS)", gathered whole.
  asio::awaitable<Result<FetchResult>> uid_fetch(std::string uid_set, std::string items);
  // The same command read piece by piece, so that a large answer never sits in memory whole:
  // uid_fetch_start sends it, then each next_fetched replaces the content of `batch` with every
  // FETCH response that has arrived (waiting only when none has), until a batch carries the
  // tagged completion. One step per read rather than per response: a read brings a hundred
  // small responses at a time, and a batch reused from step to step keeps its room for them.
  // A failure after some responses is answered by the next call, so no response is lost to it.
  // No other command may run in between.
  asio::awaitable<Result<void>> uid_fetch_start(std::string uid_set, std::string items);
  asio::awaitable<Result<void>> next_fetched(FetchBatch& batch);
  // UID STORE of FLAGS, +FLAGS or -FLAGS; answers the FETCH responses the server sent back.
  asio::awaitable<Result<std::vector<FetchData>>> uid_store(std::string uid_set, StoreMode mode,
                                                            std::vector<std::string> flags);
  asio::awaitable<Result<StatusText>> uid_copy(std::string uid_set, std::string mailbox);
  // UID MOVE (RFC 6851) and UID EXPUNGE (RFC 4315 UIDPLUS): ask capability() first.
  asio::awaitable<Result<StatusText>> uid_move(std::string uid_set, std::string mailbox);
  asio::awaitable<Result<StatusText>> uid_expunge(std::string uid_set);
  asio::awaitable<Result<StatusText>> expunge();
  // APPEND of one message as a synchronizing literal, without flags or date. A server that
  // answers anything but a continuation gives "could not append mail to mailbox".
  asio::awaitable<Result<StatusText>> append(std::string mailbox, std::string message);

  // IDLE (RFC 2177) in three steps: start it (waits for the server's "+"), wait for news, end
  // it with DONE. Only idle_wait and idle_done may follow idle_start.
  asio::awaitable<Result<void>> idle_start();
  // Returns at the first news about the mailbox (keep-alive status lines are not news),
  // together with whatever else has already arrived, or when `longest` has passed. The
  // progress limit does not apply here: a quiet server is what IDLE waits for.
  asio::awaitable<Result<IdleWake>> idle_wait(std::chrono::milliseconds longest);
  asio::awaitable<Result<StatusText>> idle_done();

  // LOGOUT, then the connection is closed whatever the server answered.
  asio::awaitable<Result<void>> logout();

 private:
  using UntaggedSink = std::function<void(Untagged&&)>;
  // How a command ended: its tagged status, and whether the server took every piece of it
  // (false when it completed the command instead of asking for a literal).
  struct Completion {
    StatusText status;
    bool fully_sent = true;
  };

  explicit Client(std::unique_ptr<Transport> transport);

  std::string next_tag();
  asio::awaitable<Result<Completion>> run(Command command, const UntaggedSink& on_untagged);
  asio::awaitable<Result<StatusText>> run_expecting_ok(Command command);
  asio::awaitable<Result<MailboxStatus>> open_mailbox(std::string_view verb, std::string mailbox);
  // Adds a response read during a UID FETCH to `batch`; true when it completed the command.
  bool take_fetched(FetchBatch& batch, Response&& response);

  std::unique_ptr<Transport> transport_;
  std::uint32_t tag_counter_ = 0;
  // The tag of the UID FETCH being read response by response.
  std::optional<std::string> fetch_tag_;
  // The tag of the IDLE command in progress, and its completion if the server ended it early.
  std::optional<std::string> idle_tag_;
  std::optional<StatusText> idle_ended_by_server_;
  std::vector<Untagged> idle_news_;
};

}  // namespace tervalo::imap

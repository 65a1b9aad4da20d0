/*
 * Runs IMAP commands over a Transport, one at a time, each identified by a fresh tag from
 * next_tag. Most commands go through run: it writes the encoded pieces, waits for the server's
 * continuation before each literal, passes untagged responses to a sink, and returns at the tagged
 * line carrying its own tag. UID FETCH and IDLE instead span several calls; fetch_tag_ and
 * idle_tag_ record that one is open, and run, uid_fetch_start and idle_start refuse to start while
 * either is set. require_ok turns NO and BAD completions into errors for the commands that require
 * success.
 */
#include "net/imap/imap_client.hpp"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <utility>

#include "net/imap/imap_transport.hpp"

namespace tervalo::imap {

namespace {

// NO and BAD become errors at the reading stage and carry the response code's name, or an empty
// name when there is none. Every other status is returned unchanged.
Result<StatusText> require_ok(StatusText status) {
  std::string code = status.code ? status.code->name : std::string();
  switch (status.status) {
    case Status::no:
      return std::unexpected(
          Error{ErrorKind::no, Stage::reading, "no response: " + status.text, std::move(code)});
    case Status::bad:
      return std::unexpected(
          Error{ErrorKind::bad, Stage::reading, "bad response: " + status.text, std::move(code)});
    default:
      return status;
  }
}

// For requests refused before anything is written: a validate error at the sending stage.
Error misuse(std::string text) {
  return Error{ErrorKind::validate, Stage::sending, std::move(text)};
}

// The whole argument text must be one decimal number that fits in 32 bits. "4392" gives 4392,
// while "", "12 x" and "4294967296" give nullopt.
std::optional<std::uint32_t> code_number(const ResponseCode& code) {
  std::uint32_t value = 0;
  const auto* begin = code.arguments.data();
  const auto* end = begin + code.arguments.size();
  auto [stop, error] = std::from_chars(begin, end, value);
  if (error != std::errc() || stop != end) return std::nullopt;
  return value;
}

// Folds SELECT/EXAMINE untagged data into `mailbox`. A later response of the same kind overwrites
// an earlier one, and kinds not matched here are ignored.
void note_mailbox_data(MailboxStatus& mailbox, Untagged&& response) {
  if (auto* exists = std::get_if<ExistsCount>(&response)) {
    mailbox.exists = exists->count;
  } else if (auto* recent = std::get_if<RecentCount>(&response)) {
    mailbox.recent = recent->count;
  } else if (auto* flags = std::get_if<FlagList>(&response)) {
    mailbox.flags = std::move(flags->flags);
  } else if (auto* status = std::get_if<StatusText>(&response); status && status->code) {
    const auto& code = *status->code;
    // A malformed number stores nullopt, which replaces any value seen earlier.
    if (code.name == "UIDVALIDITY") mailbox.uid_validity = code_number(code);
    if (code.name == "UIDNEXT") mailbox.uid_next = code_number(code);
    if (code.name == "UNSEEN") mailbox.unseen = code_number(code);
  }
}

// Keep-alive and informational status lines ("* OK Still here") say nothing about the
// mailbox; everything else that arrives during IDLE does.
bool is_news(const Untagged& response) {
  // Any response that is not a status line counts as news. Among status lines, only BYE and
  // PREAUTH count.
  const auto* status = std::get_if<StatusText>(&response);
  return !status || status->status == Status::bye || status->status == Status::preauth;
}

// replace, and any value outside the three cases, falls through to the plain FLAGS item.
const char* store_item(StoreMode mode) {
  switch (mode) {
    case StoreMode::add:
      return "+FLAGS";
    case StoreMode::remove:
      return "-FLAGS";
    case StoreMode::replace:
      break;
  }
  return "FLAGS";
}

}  // namespace

// Private, so connect is the only way a client is built.
Client::Client(std::unique_ptr<Transport> transport) : transport_(std::move(transport)) {}
Client::Client(Client&&) noexcept = default;
Client& Client::operator=(Client&&) noexcept = default;
Client::~Client() = default;

asio::awaitable<std::expected<Client, std::string>> Client::connect(std::string host,
                                                                    std::uint16_t port,
                                                                    Limits limits) {
  // Transport failures are passed on as their message string.
  auto transport = co_await Transport::connect(std::move(host), port, limits);
  if (!transport) co_return std::unexpected(std::move(transport.error()));
  co_return Client(std::move(*transport));
}

std::string Client::next_tag() {
  // Pre-increment, so a client's first tag is "A1", then "A2", and so on.
  return "A" + std::to_string(++tag_counter_);
}

// Refuses to start while a UID FETCH or IDLE is open, because its responses would be mixed with
// theirs. NO and BAD are returned in the Completion, not as errors.
asio::awaitable<Result<Client::Completion>> Client::run(Command command,
                                                        const UntaggedSink& on_untagged) {
  if (idle_tag_) co_return std::unexpected(misuse("validate: IDLE is in progress"));
  if (fetch_tag_) co_return std::unexpected(misuse("validate: UID FETCH is in progress"));
  auto tag = next_tag();
  // The command splits into pieces at each literal. An encoding failure, such as a line break in a
  // quoted value, is reported before anything is sent.
  auto pieces = std::move(command).encode(tag);
  if (!pieces) co_return std::unexpected(misuse(std::move(pieces.error())));

  for (std::size_t piece = 0; piece < pieces->size(); ++piece) {
    // Every piece after the first follows a literal's "{n}": the server must ask for it.
    while (piece > 0) {
      auto response = co_await transport_->next_response(Stage::sending);
      if (!response) co_return std::unexpected(std::move(response.error()));
      // Only a continuation lets the next piece be written.
      if (std::holds_alternative<Continuation>(*response)) break;
      if (auto* untagged = std::get_if<Untagged>(&*response)) {
        on_untagged(std::move(*untagged));
      } else if (auto& tagged = std::get<Tagged>(*response); tagged.tag == tag) {
        co_return Completion{std::move(tagged.status), false};
      }
    }
    auto written = co_await transport_->write((*pieces)[piece], Stage::sending);
    if (!written) co_return std::unexpected(std::move(written.error()));
  }

  // Untagged data can arrive before the completion, so every line up to the command's own tag is
  // read.
  while (true) {
    auto response = co_await transport_->next_response(Stage::reading);
    if (!response) co_return std::unexpected(std::move(response.error()));
    if (auto* untagged = std::get_if<Untagged>(&*response)) {
      on_untagged(std::move(*untagged));
    } else if (auto* tagged = std::get_if<Tagged>(&*response); tagged && tagged->tag == tag) {
      co_return Completion{std::move(tagged->status), true};
    }
    // A stray continuation or another command's tag has nothing to do with this command.
  }
}

// Discards untagged data; only the completion status matters.
asio::awaitable<Result<StatusText>> Client::run_expecting_ok(Command command) {
  auto completion = co_await run(std::move(command), [](Untagged&&) {});
  if (!completion) co_return std::unexpected(std::move(completion.error()));
  co_return require_ok(std::move(completion->status));
}

asio::awaitable<Result<StatusText>> Client::login(std::string user, std::string password) {
  // The server's greeting arrives among LOGIN's untagged responses.
  co_return co_await run_expecting_ok(std::move(Command("LOGIN").quoted(user).quoted(password)));
}

asio::awaitable<Result<Capabilities>> Client::capability() {
  Capabilities capabilities;
  // Collects names from every CAPABILITY line in arrival order. Duplicates are kept.
  auto completion = co_await run(Command("CAPABILITY"), [&](Untagged&& response) {
    if (auto* list = std::get_if<CapabilityList>(&response)) {
      capabilities.names.insert(capabilities.names.end(), list->names.begin(), list->names.end());
    }
  });
  if (!completion) co_return std::unexpected(std::move(completion.error()));
  // Data collected before a NO or BAD is dropped with the error.
  if (auto ok = require_ok(std::move(completion->status)); !ok) {
    co_return std::unexpected(std::move(ok.error()));
  }
  co_return capabilities;
}

// Shared by select and examine, which differ only in the verb.
asio::awaitable<Result<MailboxStatus>> Client::open_mailbox(std::string_view verb,
                                                            std::string mailbox) {
  MailboxStatus status;
  auto completion =
      co_await run(std::move(Command(verb).quoted(mailbox)),
                   [&](Untagged&& response) { note_mailbox_data(status, std::move(response)); });
  if (!completion) co_return std::unexpected(std::move(completion.error()));
  auto ok = require_ok(std::move(completion->status));
  if (!ok) co_return std::unexpected(std::move(ok.error()));
  // Read-only is taken from the completion's code alone. For example, "OK [READ-ONLY] done" sets
  // it.
  status.read_only = ok->code && ok->code->name == "READ-ONLY";
  status.completion = std::move(*ok);
  co_return status;
}

asio::awaitable<Result<MailboxStatus>> Client::select(std::string mailbox) {
  co_return co_await open_mailbox("SELECT", std::move(mailbox));
}

asio::awaitable<Result<MailboxStatus>> Client::examine(std::string mailbox) {
  co_return co_await open_mailbox("EXAMINE", std::move(mailbox));
}

asio::awaitable<Result<ListResult>> Client::list(std::string reference, std::string pattern) {
  ListResult result;
  auto completion = co_await run(std::move(Command("LIST").quoted(reference).list_pattern(pattern)),
                                 [&](Untagged&& response) {
                                   if (auto* entry = std::get_if<ListEntry>(&response)) {
                                     result.entries.push_back(std::move(*entry));
                                   }
                                 });
  // The status is not checked, so a NO completion still returns whatever entries arrived.
  if (!completion) co_return std::unexpected(std::move(completion.error()));
  result.completion = std::move(completion->status);
  co_return result;
}

asio::awaitable<Result<SearchResult>> Client::uid_search(SearchCriteria criteria) {
  SearchResult result;
  auto completion = co_await run(
      std::move(Command("UID SEARCH").search_criteria(criteria)), [&](Untagged&& response) {
        if (auto* hits = std::get_if<SearchHits>(&response)) {
          // Numbers from each SEARCH line are appended in the order they arrived.
          result.uids.insert(result.uids.end(), hits->numbers.begin(), hits->numbers.end());
        }
      });
  if (!completion) co_return std::unexpected(std::move(completion.error()));
  result.completion = std::move(completion->status);
  co_return result;
}

// Builds on uid_fetch_start and next_fetched, reusing one batch. Each step moves its messages into
// the result, and the next step clears them.
asio::awaitable<Result<FetchResult>> Client::uid_fetch(std::string uid_set, std::string items) {
  auto started = co_await uid_fetch_start(std::move(uid_set), std::move(items));
  if (!started) co_return std::unexpected(std::move(started.error()));
  FetchResult result;
  FetchBatch batch;
  while (true) {
    auto step = co_await next_fetched(batch);
    if (!step) co_return std::unexpected(std::move(step.error()));
    std::move(batch.messages.begin(), batch.messages.end(), std::back_inserter(result.messages));
    if (batch.completion) {
      result.completion = std::move(*batch.completion);
      co_return result;
    }
  }
}

// Only the first piece is written. fetch_tag_ is set only after the write succeeds, so a failed
// write leaves no fetch open.
asio::awaitable<Result<void>> Client::uid_fetch_start(std::string uid_set, std::string items) {
  if (idle_tag_) co_return std::unexpected(misuse("validate: IDLE is in progress"));
  if (fetch_tag_) co_return std::unexpected(misuse("validate: UID FETCH is in progress"));
  auto tag = next_tag();
  // A UID set and an item list are written inline, so the command is one line.
  auto pieces = std::move(Command("UID FETCH").sequence_set(uid_set).raw(items)).encode(tag);
  if (!pieces) co_return std::unexpected(misuse(std::move(pieces.error())));
  auto written = co_await transport_->write(pieces->front(), Stage::sending);
  if (!written) co_return std::unexpected(std::move(written.error()));
  fetch_tag_ = std::move(tag);
  co_return Result<void>{};
}

// Requires fetch_tag_ to be set, because it dereferences it. Clearing the tag on completion lets
// other commands run again.
bool Client::take_fetched(FetchBatch& batch, Response&& response) {
  if (auto* untagged = std::get_if<Untagged>(&response)) {
    if (auto* fetch = std::get_if<FetchData>(untagged)) batch.messages.push_back(std::move(*fetch));
  } else if (auto* tagged = std::get_if<Tagged>(&response); tagged && tagged->tag == *fetch_tag_) {
    fetch_tag_.reset();
    batch.completion = std::move(tagged->status);
    return true;
  }
  // Other untagged news (EXISTS, EXPUNGE, ...) and stray lines say nothing about this answer.
  return false;
}

// The batch is cleared before anything else, so it is empty on every error path.
asio::awaitable<Result<void>> Client::next_fetched(FetchBatch& batch) {
  batch.messages.clear();
  batch.completion.reset();
  if (!fetch_tag_) co_return std::unexpected(misuse("validate: UID FETCH is not in progress"));
  // A read that brings no FETCH response and no completion is followed by another wait.
  while (batch.messages.empty()) {
    auto response = co_await transport_->next_response(Stage::reading);
    if (!response) {
      // The fetch is abandoned on a read failure, so later commands are no longer refused.
      fetch_tag_.reset();
      co_return std::unexpected(std::move(response.error()));
    }
    if (take_fetched(batch, std::move(*response))) co_return Result<void>{};
    // Whatever else the same read brought is handed over with it, without another wait.
    while (auto buffered = transport_->buffered_response(Stage::reading)) {
      if (!*buffered) {
        // The transport keeps the failure: the next call reports it after these responses.
        if (!batch.messages.empty()) co_return Result<void>{};
        fetch_tag_.reset();
        co_return std::unexpected(std::move(buffered->error()));
      }
      if (take_fetched(batch, std::move(**buffered))) co_return Result<void>{};
    }
  }
  // Reached once the batch holds messages but no completion. fetch_tag_ stays set for the next
  // call.
  co_return Result<void>{};
}

asio::awaitable<Result<std::vector<FetchData>>> Client::uid_store(std::string uid_set,
                                                                  StoreMode mode,
                                                                  std::vector<std::string> flags) {
  std::vector<FetchData> updated;
  // For example, StoreMode::add produces "UID STORE", the set, "+FLAGS", then the flag list.
  auto command =
      std::move(Command("UID STORE").sequence_set(uid_set).raw(store_item(mode)).flag_list(flags));
  auto completion = co_await run(std::move(command), [&](Untagged&& response) {
    if (auto* fetch = std::get_if<FetchData>(&response)) updated.push_back(std::move(*fetch));
  });
  if (!completion) co_return std::unexpected(std::move(completion.error()));
  // The FETCH responses already collected are dropped when the server answers NO or BAD.
  if (auto ok = require_ok(std::move(completion->status)); !ok) {
    co_return std::unexpected(std::move(ok.error()));
  }
  co_return updated;
}

asio::awaitable<Result<StatusText>> Client::uid_copy(std::string uid_set, std::string mailbox) {
  // Untagged responses during COPY, MOVE and EXPUNGE are discarded, including any EXPUNGE lines.
  co_return co_await run_expecting_ok(
      std::move(Command("UID COPY").sequence_set(uid_set).quoted(mailbox)));
}

asio::awaitable<Result<StatusText>> Client::uid_move(std::string uid_set, std::string mailbox) {
  co_return co_await run_expecting_ok(
      std::move(Command("UID MOVE").sequence_set(uid_set).quoted(mailbox)));
}

asio::awaitable<Result<StatusText>> Client::uid_expunge(std::string uid_set) {
  co_return co_await run_expecting_ok(std::move(Command("UID EXPUNGE").sequence_set(uid_set)));
}

asio::awaitable<Result<StatusText>> Client::expunge() {
  co_return co_await run_expecting_ok(Command("EXPUNGE"));
}

asio::awaitable<Result<StatusText>> Client::append(std::string mailbox, std::string message) {
  auto completion = co_await run(
      std::move(Command("APPEND").quoted(mailbox).literal(std::move(message))), [](Untagged&&) {});
  if (!completion) co_return std::unexpected(std::move(completion.error()));
  // Checked before the status: a command the server ended before taking the message is an error
  // even if that completion was OK.
  if (!completion->fully_sent) {
    co_return std::unexpected(
        Error{ErrorKind::append_refused, Stage::sending, "could not append mail to mailbox"});
  }
  co_return require_ok(std::move(completion->status));
}

// Untagged news that arrives before the "+" is kept in idle_news_ for the next idle_wait. Lines
// with other tags are skipped.
asio::awaitable<Result<void>> Client::idle_start() {
  if (idle_tag_) co_return std::unexpected(misuse("validate: IDLE is in progress"));
  if (fetch_tag_) co_return std::unexpected(misuse("validate: UID FETCH is in progress"));
  auto tag = next_tag();
  auto pieces = Command("IDLE").encode(tag);
  auto written = co_await transport_->write(pieces->front(), Stage::sending);
  if (!written) co_return std::unexpected(std::move(written.error()));
  while (true) {
    auto response = co_await transport_->next_response(Stage::reading);
    if (!response) co_return std::unexpected(std::move(response.error()));
    if (std::holds_alternative<Continuation>(*response)) {
      // IDLE counts as open only once the server has accepted it.
      idle_tag_ = tag;
      co_return Result<void>{};
    }
    if (auto* untagged = std::get_if<Untagged>(&*response)) {
      if (is_news(*untagged)) idle_news_.push_back(std::move(*untagged));
    } else if (auto& tagged = std::get<Tagged>(*response); tagged.tag == tag) {
      auto ok = require_ok(std::move(tagged.status));
      // A NO or BAD completion leaves IDLE closed.
      if (!ok) co_return std::unexpected(std::move(ok.error()));
      // The server accepted IDLE and ended it at once; the wait returns straight away.
      idle_tag_ = tag;
      idle_ended_by_server_ = std::move(*ok);
      co_return Result<void>{};
    }
  }
}

// The deadline is fixed once for the whole call. Queued news is handed over first, and the server
// is read only when there is none.
asio::awaitable<Result<IdleWake>> Client::idle_wait(std::chrono::milliseconds longest) {
  if (!idle_tag_) co_return std::unexpected(misuse("validate: IDLE is not in progress"));
  auto deadline = std::chrono::steady_clock::now() + longest;
  IdleWake wake;
  wake.news = std::exchange(idle_news_, {});
  auto take = [&](Response&& response) {
    if (auto* untagged = std::get_if<Untagged>(&response)) {
      if (is_news(*untagged)) wake.news.push_back(std::move(*untagged));
    } else if (auto* tagged = std::get_if<Tagged>(&response); tagged && tagged->tag == *idle_tag_) {
      // The server's completion is kept for idle_done, which sends no DONE once it is set.
      idle_ended_by_server_ = std::move(tagged->status);
    }
  };
  // The loop is skipped when the server has already ended IDLE; the wake then returns with
  // timed_out false.
  while (wake.news.empty() && !idle_ended_by_server_) {
    auto response = co_await transport_->next_response_before(deadline, Stage::reading);
    if (!response) co_return std::unexpected(std::move(response.error()));
    // An empty result means the deadline passed with no response. The wake then reports timed_out
    // with no news, since the loop only runs while news is empty.
    if (!*response) {
      wake.timed_out = true;
      co_return wake;
    }
    take(std::move(**response));
  }
  // News often comes in bursts (EXISTS with RECENT, several EXPUNGEs): hand over what is here.
  while (auto response = transport_->buffered_response(Stage::reading)) {
    // An error while draining drops the news gathered so far.
    if (!*response) co_return std::unexpected(std::move(response->error()));
    take(std::move(**response));
  }
  co_return wake;
}

asio::awaitable<Result<StatusText>> Client::idle_done() {
  if (!idle_tag_) co_return std::unexpected(misuse("validate: IDLE is not in progress"));
  // IDLE is closed before anything can fail, so after an error the client still accepts other
  // commands.
  auto tag = *std::exchange(idle_tag_, std::nullopt);
  idle_news_.clear();
  if (auto ended = std::exchange(idle_ended_by_server_, std::nullopt)) {
    co_return require_ok(std::move(*ended));
  }
  auto written = co_await transport_->write("DONE\r\n", Stage::sending);
  if (!written) co_return std::unexpected(std::move(written.error()));
  // Untagged lines and other tags are skipped until IDLE's own completion.
  while (true) {
    auto response = co_await transport_->next_response(Stage::reading);
    if (!response) co_return std::unexpected(std::move(response.error()));
    if (auto* tagged = std::get_if<Tagged>(&*response); tagged && tagged->tag == tag) {
      co_return require_ok(std::move(tagged->status));
    }
  }
}

asio::awaitable<Result<void>> Client::logout() {
  auto completion = co_await run_expecting_ok(Command("LOGOUT"));
  // The connection is closed before the result is examined, so it is closed on failure too.
  transport_->close();
  if (!completion) co_return std::unexpected(std::move(completion.error()));
  co_return Result<void>{};
}

}  // namespace tervalo::imap

// The newest summaries of a mailbox: the cache is first brought up to date with the server
// (new headers, current flags, vanished messages), then the page is read from it.
//
// A first listing of a large mailbox brings thousands of headers and flags. They are taken
// response by response as they arrive and stored in bounded batches, so the memory a listing
// needs grows with the batch and the page, not with the mailbox.
#include <algorithm>
#include <asio/executor_work_guard.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>
#include <asio/this_coro.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>

#include "bridge/imap_adapter/cache/message_cache_jobs.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/mime/summary_conversion.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "bridge/imap_adapter/operations/uid_text.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {
namespace {

// Headers only: BODY.PEEK leaves \Seen alone, and the Content-Type line tells whether the
// message carries attachments.
constexpr std::string_view kSummaryItems =
    "(UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])";

// Summaries or flag updates stored per transaction.
constexpr std::size_t kListingBatchSize = 1000;

// New messages start one above the highest cached UID; `since` counts only for a mailbox
// without cached state.
std::string fetch_range(std::uint32_t highest_uid, std::optional<std::string_view> since) {
  if (highest_uid > 0) return std::to_string(highest_uid + 1) + ":*";
  const auto after = since ? parse_uid(*since) : std::nullopt;
  if (!after) return "1:*";
  return std::to_string(*after + 1) + ":*";
}

// Keeps account of the summary batches already stored: their highest UID for the mailbox
// state, and their newest `limit` summaries for the answer when no cache can be opened.
void note_stored(StoredBatches& stored, const std::vector<MessageSummary>& batch,
                 std::uint32_t limit) {
  for (const MessageSummary& summary : batch) {
    if (const auto uid = parse_uid(summary.uid);
        uid && (!stored.highest_uid || *uid > *stored.highest_uid)) {
      stored.highest_uid = uid;
    }
  }
  // Only the newest `limit` can reach the page: copy no more than that many of the batch.
  auto newer = [](const MessageSummary* a, const MessageSummary* b) {
    return cached_uid_number(a->uid) > cached_uid_number(b->uid);
  };
  std::vector<const MessageSummary*> candidates;
  for (const MessageSummary& summary : batch) candidates.push_back(&summary);
  const std::size_t taken = std::min<std::size_t>(limit, candidates.size());
  std::partial_sort(candidates.begin(), candidates.begin() + taken, candidates.end(), newer);
  for (std::size_t i = 0; i < taken; ++i) stored.newest.push_back(*candidates[i]);
  if (stored.newest.size() <= limit) return;
  std::stable_sort(stored.newest.begin(), stored.newest.end(),
                   [&](const MessageSummary& a, const MessageSummary& b) { return newer(&a, &b); });
  stored.newest.resize(limit);
}

// One store job at a time on the blocking pool, running while the listing reads on: the
// server's answer keeps flowing during the writes, and no more than two batches are held (the
// one being stored and the one being filled). Jobs run in the order started.
class BackgroundStore {
 public:
  explicit BackgroundStore(Runtime& runtime) : runtime_(runtime) {}

  // Waits for the running job, if there is one.
  asio::awaitable<void> finish() {
    if (!done_) co_return;
    co_await done_->async_receive(asio::use_awaitable);
    done_.reset();
  }

  // Waits for the running job, then starts `job`.
  template <class Job>
  asio::awaitable<void> start(Job job) {
    co_await finish();
    auto executor = co_await asio::this_coro::executor;
    done_ = std::make_shared<DoneSignal>(executor, 1);
    // The job keeps the signal alive, so it may end after the listing stopped waiting for it,
    // and keeps the listing's executor from running out of work until it has let go of the
    // signal, which belongs to that executor's context.
    asio::post(runtime_.blocking_executor(), [job = std::move(job), done = done_,
                                              work = asio::make_work_guard(executor)]() mutable {
      job();
      done->try_send(asio::error_code(), true);
      done.reset();
      work.reset();
    });
  }

 private:
  using DoneSignal = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;
  Runtime& runtime_;
  std::shared_ptr<DoneSignal> done_;
};

}  // namespace

asio::awaitable<MailResult<std::vector<MessageSummary>>> ImapAdapter::list_messages(
    std::string_view mailbox_view, std::optional<std::string_view> since, std::uint32_t limit) {
  using namespace asio::experimental::awaitable_operators;
  const std::string account_id = id;
  const std::string mailbox(mailbox_view);

  // The cached state is read while the connection is made: both wait on something else (the
  // disk, the server), and neither needs the other.
  auto load_state = [account_id, mailbox] { return load_mailbox_state(account_id, mailbox); };
  auto reading_state = runtime->run_blocking(std::move(load_state));
  auto [cached, session] = co_await (std::move(reading_state) && connect_imap(*this));
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto selected = co_await session->select(mailbox);
  if (!selected) co_return std::unexpected("SELECT: " + selected.error().text);
  const std::uint32_t uid_validity = selected->uid_validity.value_or(0);

  std::uint32_t highest_uid = cached.highest_uid;
  if (cached.uid_validity != 0 && cached.uid_validity != uid_validity) {
    // The server renumbered the mailbox: nothing cached for it names the same message now.
    auto clear = [account_id, mailbox] { clear_cached_mailbox(account_id, mailbox); };
    co_await runtime->run_blocking(std::move(clear));
    highest_uid = 0;
  }

  ListingUpdate update;
  update.account_id = account_id;
  update.mailbox = mailbox;
  update.uid_validity = uid_validity;
  update.previous_highest_uid = highest_uid;
  update.limit = limit;
  update.connection = std::make_shared<ListingConnection>(account_id);

  // Full batches are stored while the answer is read; the mailbox state is written only at the
  // end, with the last batch, so a listing cut short is fetched again from the same place.
  BackgroundStore background(*runtime);
  auto started = co_await session->uid_fetch_start(fetch_range(highest_uid, since),
                                                   std::string(kSummaryItems));
  if (!started) {
    co_return std::unexpected(step_error(started.error(), "FETCH: ", "FETCH collect: "));
  }
  imap::FetchBatch step;
  for (bool completed = false; !completed;) {
    if (auto fetched = co_await session->next_fetched(step); !fetched) {
      co_await background.finish();
      co_return std::unexpected(step_error(fetched.error(), "FETCH: ", "FETCH collect: "));
    }
    completed = step.completion.has_value();
    for (const imap::FetchData& response : step.messages) {
      // For a range N:* above every UID the server answers its newest message, which the UID
      // test drops again.
      auto summary = summarize_fetch(response, mailbox, SummaryVariant::listing, highest_uid);
      if (!summary) continue;
      update.new_summaries.push_back(std::move(*summary));
      if (update.new_summaries.size() < kListingBatchSize) continue;
      auto batch = std::exchange(update.new_summaries, {});
      note_stored(update.stored_before ? *update.stored_before : update.stored_before.emplace(),
                  batch, limit);
      auto store = [connection = update.connection, mailbox, batch = std::move(batch)] {
        store_summary_batch(*connection, mailbox, batch);
      };
      co_await background.start(std::move(store));
    }
  }

  // Flags change elsewhere too; a failed refresh only means no (further) flag news this time.
  if (co_await session->uid_fetch_start("1:*", "FLAGS")) {
    for (bool completed = false; !completed;) {
      if (!co_await session->next_fetched(step)) break;
      completed = step.completion.has_value();
      for (const imap::FetchData& response : step.messages) {
        if (!response.uid) continue;
        update.flag_updates.emplace_back(*response.uid, response.flags
                                                            ? flag_names(*response.flags)
                                                            : std::vector<std::string>());
        if (update.flag_updates.size() < kListingBatchSize) continue;
        auto store = [connection = update.connection, mailbox,
                      batch = std::exchange(update.flag_updates, {})] {
          store_flag_batch(*connection, mailbox, batch);
        };
        co_await background.start(std::move(store));
      }
    }
  }
  // Only a search that completed with OK lists every UID; anything else must not be taken for
  // an empty mailbox, or the whole cache would be deleted.
  auto searched = co_await session->uid_search(imap::SearchCriteria().key("ALL"));
  if (searched && searched->completion.status == imap::Status::ok)
    update.server_uids = std::move(searched->uids);
  co_await session->logout();
  co_await background.finish();

  auto store = [update = std::move(update)] { return store_and_page_summaries(update); };
  co_return co_await runtime->run_blocking(std::move(store));
}

}  // namespace tervalo

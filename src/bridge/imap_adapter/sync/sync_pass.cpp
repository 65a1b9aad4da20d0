#include "bridge/imap_adapter/sync/sync_pass.hpp"

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <memory>
#include <utility>

#include "bridge/imap_adapter/cache/message_cache_jobs.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/mime/summary_conversion.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {
namespace {

// Header data only: BODY.PEEK leaves \Seen alone. FLAGS come with it, so no second FETCH.
constexpr std::string_view kSummaryItems =
    "(UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])";

// The pass's one connection to the account's cache, opened by the first batch that stores and
// closed with the pass. Closing the last connection of a WAL database checkpoints it, so a
// connection per batch would copy the journal into the file after every batch. Only one
// blocking job uses it at a time; each holds a share of it, so a job that outlives a stopped
// pass still has its connection.
class SyncCacheConnection {
 public:
  explicit SyncCacheConnection(std::string account_id) : account_id_(std::move(account_id)) {}

  // Nothing when the cache cannot be opened; the pass then stores nothing.
  MessageCache* get() {
    if (!tried_) {
      tried_ = true;
      cache_ = open_cache_db(account_id_);
      // Each batch commits on its own; a commit need not wait for the disk, as the journal
      // keeps the file consistent and a batch lost to a power cut is fetched again next time.
      try {
        if (cache_) cache_->database.exec("PRAGMA synchronous=NORMAL");
      } catch (const SQLite::Exception&) {
        // Then each commit waits for the disk: slower, no less correct.
      }
    }
    return cache_ ? &*cache_ : nullptr;
  }

  void close() { cache_.reset(); }

 private:
  std::string account_id_;
  std::optional<MessageCache> cache_;
  bool tried_ = false;
};

// A blocking job started at once and awaited later, so that the pass fetches the next batch
// while the job stores the last one.
class StoringJob {
 public:
  template <class Work>
  StoringJob(Runtime& runtime, Work work) : done_(std::make_shared<Done>(runtime.executor(), 1)) {
    asio::post(runtime.blocking_executor(), [done = done_, work = std::move(work)]() mutable {
      work();
      done->try_send(std::error_code(), true);
    });
  }

  asio::awaitable<void> finished() {
    co_await done_->async_receive(asio::experimental::as_tuple(asio::use_awaitable));
  }

 private:
  using Done = asio::experimental::concurrent_channel<void(std::error_code, bool)>;
  std::shared_ptr<Done> done_;
};

// Brings one selected mailbox into the cache; answers the number of new messages stored.
class MailboxSync {
 public:
  MailboxSync(const ImapAdapter& adapter, imap::Client& session,
              std::shared_ptr<SyncCacheConnection> cache, std::string mailbox)
      : adapter_(adapter),
        session_(session),
        cache_(std::move(cache)),
        mailbox_(std::move(mailbox)) {}

  asio::awaitable<std::uint64_t> run(std::uint32_t server_uid_validity) {
    Runtime& runtime = *adapter_.runtime;
    auto load = [account_id = adapter_.id, mailbox = mailbox_] {
      return load_mailbox_state(account_id, mailbox);
    };
    const MailboxState cached = co_await runtime.run_blocking(std::move(load));
    if (cached.uid_validity != 0 && cached.uid_validity != server_uid_validity) {
      // The server renumbered the mailbox: no cached UID names the same message any more.
      auto clear = [account_id = adapter_.id, mailbox = mailbox_] {
        clear_cached_mailbox(account_id, mailbox);
      };
      co_await runtime.run_blocking(std::move(clear));
    }
    const std::uint32_t starting_uid =
        cached.uid_validity == server_uid_validity ? cached.highest_uid : 0;

    // Every new message in one command, read response by response. A range "N:*" always
    // includes the mailbox's newest message, which the UID test in summarize_fetch drops again
    // when nothing is new.
    const std::string uid_set = starting_uid == 0 ? "1:*" : std::to_string(starting_uid + 1) + ":*";
    if (!co_await session_.uid_fetch_start(uid_set, std::string(kSummaryItems))) co_return 0;
    Storing storing(*this, server_uid_validity, starting_uid);
    imap::FetchBatch step;
    while (true) {
      if (!co_await session_.next_fetched(step)) {
        co_await storing.abandon();
        co_return storing.found();
      }
      for (const imap::FetchData& response : step.messages) {
        auto summary = summarize_fetch(response, mailbox_, SummaryVariant::listing, starting_uid);
        if (summary && storing.add(std::move(*summary))) co_await storing.hand_over();
      }
      if (!step.completion) continue;
      // A broken or refused answer ends the mailbox: what earlier batches stored stays, the
      // rest is dropped, and nothing is deleted.
      if (step.completion->status != imap::Status::ok) {
        co_await storing.abandon();
        co_return storing.found();
      }
      break;
    }

    // Only a search that completed with OK lists every UID; anything else must not be taken
    // for an empty mailbox, or the whole cache of the mailbox would be deleted.
    auto searched = co_await session_.uid_search(imap::SearchCriteria().key("ALL"));
    if (searched && searched->completion.status == imap::Status::ok) {
      storing.delete_vanished(std::move(searched->uids));
    }
    co_await storing.finish();
    co_return storing.found();
  }

 private:
  // Hands the new summaries to the cache a batch at a time. Each batch is stored while the
  // next one arrives, so the disk and the network wait for each other only once per batch;
  // at most two batches are held at a time.
  class Storing {
   public:
    Storing(MailboxSync& sync, std::uint32_t uid_validity, std::uint32_t starting_uid)
        : sync_(sync), batch_(sync.new_batch(uid_validity, starting_uid)) {}

    // True when the batch is full and must be handed over before the next add.
    bool add(MessageSummary summary) {
      batch_.summaries.push_back(std::move(summary));
      return batch_.summaries.size() >= kSyncBatchSize;
    }

    // With the last batch, cached messages not among `server_uids` are deleted.
    void delete_vanished(std::vector<std::uint32_t> server_uids) {
      batch_.server_uids = std::move(server_uids);
    }

    // Stores what is left and waits until everything is stored.
    asio::awaitable<void> finish() {
      if (!batch_.summaries.empty() || batch_.server_uids) co_await hand_over();
      if (job_) co_await job_->finished();
      job_.reset();
    }

    // Drops what is not handed over yet and waits for what is.
    asio::awaitable<void> abandon() {
      batch_.summaries.clear();
      batch_.server_uids.reset();
      co_await finish();
    }

    std::uint64_t found() const { return found_; }

    // Waits for the batch being stored, then starts storing this one.
    asio::awaitable<void> hand_over() {
      if (job_) co_await job_->finished();
      std::uint32_t highest = batch_.starting_uid;
      for (const auto& summary : batch_.summaries) {
        highest = std::max(highest, cached_uid_number(summary.uid));
      }
      found_ += batch_.summaries.size();
      SyncBatch next = sync_.new_batch(batch_.uid_validity, highest);
      job_.emplace(sync_.store(std::exchange(batch_, std::move(next))));
    }

   private:
    MailboxSync& sync_;
    SyncBatch batch_;
    std::optional<StoringJob> job_;
    std::uint64_t found_ = 0;
  };

  SyncBatch new_batch(std::uint32_t uid_validity, std::uint32_t starting_uid) const {
    SyncBatch batch;
    batch.account_id = adapter_.id;
    batch.mailbox = mailbox_;
    batch.uid_validity = uid_validity;
    batch.starting_uid = starting_uid;
    return batch;
  }

  StoringJob store(SyncBatch batch) {
    auto job = [cache = cache_, batch = std::move(batch)] {
      if (MessageCache* opened = cache->get()) store_sync_batch(*opened, batch);
    };
    return StoringJob(*adapter_.runtime, std::move(job));
  }

  const ImapAdapter& adapter_;
  imap::Client& session_;
  std::shared_ptr<SyncCacheConnection> cache_;
  std::string mailbox_;
};

}  // namespace

void store_sync_batch(MessageCache& cache, const SyncBatch& batch) {
  if (!batch.summaries.empty()) {
    cache_insert_messages(cache, batch.mailbox, batch.summaries);
    std::uint32_t highest = batch.starting_uid;
    for (const auto& summary : batch.summaries) {
      highest = std::max(highest, cached_uid_number(summary.uid));
    }
    cache_put_mailbox_state(cache, batch.mailbox, MailboxState{batch.uid_validity, highest, 0});
  }
  if (batch.server_uids) cache_delete_vanished(cache, batch.mailbox, *batch.server_uids);
}

asio::awaitable<std::expected<std::uint64_t, ImapFailure>> fetch_sync_mailbox(
    const ImapAdapter& adapter) {
  auto session = co_await open_imap_session(adapter);
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto listed = co_await session->list("", "*");
  if (!listed) {
    co_return std::unexpected(ImapFailure{step_error(listed.error(), "LIST: ", "LIST collect: ")});
  }

  auto cache = std::make_shared<SyncCacheConnection>(adapter.id);
  std::uint64_t count = 0;
  for (const imap::ListEntry& entry : listed->entries) {
    // \Noselect and vanished entries fail here and are skipped like any unselectable mailbox.
    auto selected = co_await session->select(entry.name);
    if (!selected) continue;
    MailboxSync sync(adapter, *session, cache, entry.name);
    count += co_await sync.run(selected->uid_validity.value_or(0));
  }
  co_await session->logout();
  // The closing checkpoint writes the journal into the file: blocking work.
  auto close = [cache] { cache->close(); };
  co_await adapter.runtime->run_blocking(std::move(close));
  co_return count;
}

}  // namespace tervalo

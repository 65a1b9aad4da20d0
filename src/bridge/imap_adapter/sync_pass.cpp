#include "bridge/imap_adapter/sync_pass.hpp"

#include <algorithm>

#include "bridge/imap_adapter/connect_imap.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/message_cache.hpp"
#include "bridge/imap_adapter/message_cache_jobs.hpp"
#include "bridge/imap_adapter/summary_conversion.hpp"
#include "bridge/imap_adapter/uid_set.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {
namespace {

// Header data only: BODY.PEEK leaves \Seen alone. FLAGS come with it, so no second FETCH.
constexpr std::string_view kSummaryItems =
    "(UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])";

// Brings one selected mailbox into the cache; answers the number of new messages stored.
class MailboxSync {
 public:
  MailboxSync(const ImapAdapter& adapter, imap::Client& session, std::string mailbox)
      : adapter_(adapter), session_(session), mailbox_(std::move(mailbox)) {}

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
    std::uint32_t stored_up_to =
        cached.uid_validity == server_uid_validity ? cached.highest_uid : 0;

    // Only a search that completed with OK lists every UID; anything else must not be taken
    // for an empty mailbox, or the whole cache of the mailbox would be deleted.
    auto searched = co_await session_.uid_search("ALL");
    if (!searched) co_return 0;  // the connection is gone; the next mailbox will say so too
    std::optional<std::vector<std::uint32_t>> server_uids;
    if (searched->completion.status == imap::Status::ok) server_uids = std::move(searched->uids);

    std::vector<std::uint32_t> new_uids;
    if (server_uids) {
      std::copy_if(server_uids->begin(), server_uids->end(), std::back_inserter(new_uids),
                   [stored_up_to](std::uint32_t uid) { return uid > stored_up_to; });
      std::sort(new_uids.begin(), new_uids.end());
    }

    std::uint64_t found = 0;
    std::size_t next = 0;
    do {
      const std::size_t end = std::min(new_uids.size(), next + kSyncBatchSize);
      SyncBatch batch;
      batch.account_id = adapter_.id;
      batch.mailbox = mailbox_;
      batch.uid_validity = server_uid_validity;
      batch.starting_uid = stored_up_to;
      if (next < end) {
        std::vector<std::uint32_t> chunk(new_uids.begin() + next, new_uids.begin() + end);
        auto fetched = co_await session_.uid_fetch(write_uid_set(std::move(chunk)),
                                                   std::string(kSummaryItems));
        // A failed fetch stores nothing more for this mailbox and deletes nothing.
        if (!fetched) co_return found;
        for (const imap::FetchData& response : fetched->messages) {
          if (auto summary =
                  summarize_fetch(response, mailbox_, SummaryVariant::listing, stored_up_to)) {
            batch.summaries.push_back(std::move(*summary));
          }
        }
      }
      next = end;
      found += batch.summaries.size();
      for (const auto& summary : batch.summaries) {
        stored_up_to = std::max(stored_up_to, cached_uid_number(summary.uid));
      }
      if (next == new_uids.size()) batch.server_uids = std::move(server_uids);
      auto store = [batch = std::move(batch)] { store_sync_batch(batch); };
      co_await runtime.run_blocking(std::move(store));
    } while (next < new_uids.size());
    co_return found;
  }

 private:
  const ImapAdapter& adapter_;
  imap::Client& session_;
  std::string mailbox_;
};

}  // namespace

void store_sync_batch(const SyncBatch& batch) {
  auto cache = open_cache_db(batch.account_id);
  if (!cache) return;
  if (!batch.summaries.empty()) {
    cache_insert_messages(*cache, batch.mailbox, batch.summaries);
    std::uint32_t highest = batch.starting_uid;
    for (const auto& summary : batch.summaries) {
      highest = std::max(highest, cached_uid_number(summary.uid));
    }
    cache_put_mailbox_state(*cache, batch.mailbox, MailboxState{batch.uid_validity, highest, 0});
  }
  if (batch.server_uids) cache_delete_vanished(*cache, batch.mailbox, *batch.server_uids);
}

asio::awaitable<std::expected<std::uint64_t, std::string>> fetch_sync_mailbox(
    const ImapAdapter& adapter) {
  auto session = co_await connect_imap(adapter);
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto listed = co_await session->list("", "*");
  if (!listed) co_return std::unexpected(step_error(listed.error(), "LIST: ", "LIST collect: "));

  std::uint64_t count = 0;
  for (const imap::ListEntry& entry : listed->entries) {
    // \Noselect and vanished entries fail here and are skipped like any unselectable mailbox.
    auto selected = co_await session->select(entry.name);
    if (!selected) continue;
    MailboxSync sync(adapter, *session, entry.name);
    count += co_await sync.run(selected->uid_validity.value_or(0));
  }
  co_await session->logout();
  co_return count;
}

}  // namespace tervalo

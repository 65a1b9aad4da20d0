#pragma once
// The background sync pass: every mailbox the server lists is brought into the account's
// message cache on one connection, without the page asking. New messages are those above the
// mailbox's highest cached UID (all of them after the server renumbered the mailbox); they are
// fetched with one command, read response by response and stored in batches while the next
// batch arrives, so memory stays bounded whatever the mailbox size, and each stored batch
// moves the mailbox's state on, so an interrupted pass resumes where it stopped. Cached
// messages the server no longer has are deleted. Flags of cached messages are left to the
// listing.
#include <asio/awaitable.hpp>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "bridge/imap_adapter/cache/message_cache.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "records/message_records.hpp"

namespace tervalo {

class ImapAdapter;

// New messages stored per batch.
inline constexpr std::size_t kSyncBatchSize = 1000;

// The number of new messages found over all mailboxes, or the failure that stopped the pass
// before the first mailbox: the session's (a refused login among them), or "LIST: " or
// "LIST collect: " and the client's text. A mailbox that cannot be selected or fetched is
// skipped.
asio::awaitable<std::expected<std::uint64_t, ImapFailure>> fetch_sync_mailbox(
    const ImapAdapter& adapter);

// One batch of a mailbox's new messages, for the blocking pool.
struct SyncBatch {
  std::string account_id;
  std::string mailbox;
  std::vector<MessageSummary> summaries;
  std::uint32_t uid_validity = 0;
  std::uint32_t starting_uid = 0;  // the highest UID stored before this batch
  // Every UID the mailbox holds, given with the last batch of a mailbox when the server's
  // search succeeded: cached messages not among them are deleted.
  std::optional<std::vector<std::uint32_t>> server_uids;
};

// Stores the summaries in one transaction and, when there are any, the mailbox's state (its
// UIDVALIDITY and the highest stored UID); then deletes vanished messages. Cache failures are
// swallowed. A blocking job, on the pass's own connection to the cache.
void store_sync_batch(MessageCache& cache, const SyncBatch& batch);

}  // namespace tervalo

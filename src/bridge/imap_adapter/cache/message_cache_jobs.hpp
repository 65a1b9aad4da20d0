#pragma once
// The message cache's work for listing and reading messages, one job per step. Each job is
// synchronous and meant for the runtime's blocking pool: it opens its own connection, does its
// work and closes the connection again. A cache that cannot be opened behaves as an empty one.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bridge/imap_adapter/cache/message_cache.hpp"
#include "records/message_records.hpp"

namespace tervalo {

// The cached state of a mailbox; all zero when none is stored.
MailboxState load_mailbox_state(const std::string& account_id, const std::string& mailbox);

// Forgets the mailbox's summaries, bodies and state (its UIDs were renumbered).
void clear_cached_mailbox(const std::string& account_id, const std::string& mailbox);

// The cache connection that the jobs of one listing share, one job after the other (never two
// at once): opened by the first job that needs it and closed when the listing lets go of it.
// Opening the file and checkpointing its journal for every batch would cost more than writing
// the batch.
class ListingConnection {
 public:
  explicit ListingConnection(std::string account_id) : account_id_(std::move(account_id)) {}
  // The open cache, or nothing when it cannot be opened (tried once).
  MessageCache* cache();

 private:
  std::string account_id_;
  bool tried_ = false;
  std::optional<MessageCache> cache_;
};

// A listing stores its new summaries and flag updates batch by batch while they arrive, each
// batch in one transaction of its own, so memory stays bounded whatever the mailbox size.
void store_summary_batch(ListingConnection& connection, const std::string& mailbox,
                         const std::vector<MessageSummary>& summaries);
void store_flag_batch(ListingConnection& connection, const std::string& mailbox,
                      const std::vector<FlagUpdate>& updates);

// What the earlier batches of one listing stored already.
struct StoredBatches {
  // The highest of their UIDs whose text is a plain number, if any is.
  std::optional<std::uint32_t> highest_uid;
  // Their newest summaries, at most the listing's limit: what is answered without a cache.
  std::vector<MessageSummary> newest;
};

// What one listing brings home from the server, less what earlier batches stored.
struct ListingUpdate {
  std::string account_id;
  std::string mailbox;
  std::vector<MessageSummary> new_summaries;
  std::optional<StoredBatches> stored_before;
  std::uint32_t uid_validity = 0;
  std::uint32_t previous_highest_uid = 0;
  std::vector<FlagUpdate> flag_updates;
  // The UIDs the mailbox holds, or nothing when the server's search did not succeed: only a
  // complete answer may remove cached messages.
  std::optional<std::vector<std::uint32_t>> server_uids;
  std::uint32_t limit = 0;
  // The connection the listing's batches used; without one the job opens its own.
  std::shared_ptr<ListingConnection> connection;
};

// Stores the new summaries and, when this listing found any (here or in earlier batches), the
// mailbox state; rewrites the flags, deletes the vanished messages and answers the newest
// `limit` cached summaries, highest UID first. Without a cache, the newest new summaries are
// answered in that order.
std::vector<MessageSummary> store_and_page_summaries(const ListingUpdate& update);

// The opened message as cached: only when both its summary and its body are stored.
std::optional<MessageDetail> load_cached_message(const std::string& account_id,
                                                 const std::string& mailbox, std::uint32_t uid);

// Keeps the message's bodies and attachment list; the summary row holds the rest.
void store_cached_body(const std::string& account_id, const std::string& mailbox,
                       const MessageDetail& message, std::uint32_t uid);

}  // namespace tervalo

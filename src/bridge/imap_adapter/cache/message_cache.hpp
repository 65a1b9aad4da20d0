#pragma once
// The per-account message cache: one SQLite file per account in cache_dir() with the summaries
// of every listed mailbox, one state row per mailbox and the bodies of opened messages. The
// cache is best effort: every SQLite failure is swallowed where it happens, and a cache that
// cannot be opened only means that work is done again.
//
// These functions are synchronous and run on the blocking pool, each on a connection of the
// job that opened it (see message_cache_jobs.hpp).
#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "records/message_records.hpp"

namespace tervalo {

// One connection to an account's cache file.
struct MessageCache {
  SQLite::Database database;
};

// What the cache remembers of a mailbox on the server.
struct MailboxState {
  std::uint32_t uid_validity = 0;
  std::uint32_t highest_uid = 0;
  std::uint64_t highest_modseq = 0;  // always stored as 0

  friend bool operator==(const MailboxState&, const MailboxState&) = default;
};

// Creates cache_dir() when missing, opens or creates the account's file (WAL journal, 5000 ms
// busy wait) and its tables; nothing when that fails. An account id that is no plain file name
// in the folder, or that would name the account store, has no cache.
std::optional<MessageCache> open_cache_db(std::string_view account_id);

std::optional<MailboxState> cache_get_mailbox_state(MessageCache& cache, std::string_view mailbox);
void cache_put_mailbox_state(MessageCache& cache, std::string_view mailbox,
                             const MailboxState& state);

// Stores the summaries under `mailbox` in one transaction, replacing rows of the same UID.
// A summary whose UID text is no number is stored under UID 0.
void cache_insert_messages(MessageCache& cache, std::string_view mailbox,
                           const std::vector<MessageSummary>& summaries);

// A message's UID and the names of the flags the server now reports for it.
using FlagUpdate = std::pair<std::uint32_t, std::vector<std::string>>;

// Rewrites the flags column of every listed UID whose cached row holds other flags, in one
// transaction: committing once per batch rather than once per message keeps a large mailbox's
// refresh from waiting on the disk thousands of times, and rows whose flags did not change
// (nearly all of them, listing after listing) are not written at all.
void cache_update_flags(MessageCache& cache, std::string_view mailbox,
                        const std::vector<FlagUpdate>& updates);

// Deletes the summary and body of every cached message of `mailbox` whose UID the server no
// longer lists.
void cache_delete_vanished(MessageCache& cache, std::string_view mailbox,
                           const std::vector<std::uint32_t>& server_uids);

// One row of the page query (uid, subject, from_name, from_email, to_json, cc_json, date,
// flags, size, has_attachments, preview) as a summary of `mailbox`; nothing when the row's UID
// cannot be read.
std::optional<MessageSummary> map_cached_summary_row(SQLite::Statement& row,
                                                     std::string_view mailbox);

// A UID text as the cache stores it: an unsigned 32-bit decimal with an optional leading "+";
// anything else is 0.
std::uint32_t cached_uid_number(std::string_view uid);

// The flags column: the names joined with "," and back, empty pieces kept.
std::string join_flag_names(const std::vector<std::string>& flags);
std::vector<std::string> split_flag_names(std::string_view joined);

}  // namespace tervalo

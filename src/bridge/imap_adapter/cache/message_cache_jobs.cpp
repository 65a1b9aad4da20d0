/*
 * Carries out the cache jobs. Each job opens its own connection with open_cache_db, except the
 * listing's batch jobs, which share a ListingConnection. Every SQLite failure is swallowed, so a
 * failed step acts like an empty or unchanged cache. store_and_page_summaries ends a listing in a
 * fixed order: it inserts the summaries, saves the state, rewrites the flags, removes vanished
 * messages and then reads the page. That order lets the page show every write.
 */
#include "bridge/imap_adapter/cache/message_cache_jobs.hpp"

#include <SQLiteCpp/Exception.h>

#include <algorithm>

#include "bridge/imap_adapter/cache/message_cache_sql.hpp"
#include "bridge/imap_adapter/operations/uid_text.hpp"

namespace tervalo {
namespace {

// Binds the mailbox as parameter 1 and ignores any failure, so clear_cached_mailbox still runs its
// later statements when an earlier one fails.
void run_for_mailbox(MessageCache& cache, std::string_view sql, const std::string& mailbox) {
  try {
    SQLite::Statement statement(cache.database, std::string(sql));
    statement.bind(1, mailbox);
    statement.exec();
  } catch (const SQLite::Exception&) {
  }
}

std::vector<MessageSummary> newest_first(std::vector<MessageSummary> summaries,
                                         std::uint32_t limit) {
  // Sorts by numeric UID, highest first; a UID text that is no number counts as 0 and sinks to the
  // end, keeping its place among equals. Example: "12", "x", "30" becomes "30", "12", "x". A limit
  // of 0 answers nothing.
  std::stable_sort(summaries.begin(), summaries.end(),
                   [](const MessageSummary& a, const MessageSummary& b) {
                     return cached_uid_number(a.uid) > cached_uid_number(b.uid);
                   });
  if (summaries.size() > limit) summaries.resize(limit);
  return summaries;
}

// The highest UID among the summaries whose UID text is a plain number, and `highest` itself.
std::optional<std::uint32_t> highest_listed_uid(const std::vector<MessageSummary>& summaries,
                                                std::optional<std::uint32_t> highest) {
  for (const MessageSummary& summary : summaries) {
    // Summaries whose UID does not parse are skipped; with none parsed and no `highest`, the
    // answer stays empty.
    const auto number = parse_uid(summary.uid);
    if (number && (!highest || *number > *highest)) highest = number;
  }
  return highest;
}

std::vector<MessageSummary> read_page(MessageCache& cache, const std::string& mailbox,
                                      std::uint32_t limit) {
  std::vector<MessageSummary> page;
  try {
    SQLite::Statement query(cache.database, std::string(cache_sql::kPage));
    query.bind(1, mailbox);
    query.bind(2, limit);
    while (query.executeStep()) {
      if (auto summary = map_cached_summary_row(query, mailbox))
        page.push_back(std::move(*summary));
    }
  } catch (const SQLite::Exception&) {
    // A failure partway drops the rows read so far: the page is empty, never partial.
    page.clear();
  }
  return page;
}

std::string column_text_or_empty(const SQLite::Column& column) {
  return column.isText() ? column.getString() : std::string();
}

}  // namespace

MailboxState load_mailbox_state(const std::string& account_id, const std::string& mailbox) {
  auto cache = open_cache_db(account_id);
  if (!cache) return {};
  auto state = cache_get_mailbox_state(*cache, mailbox);
  if (!state) return {};
  // The stored modseq is not passed on: it is always answered as 0.
  return MailboxState{state->uid_validity, state->highest_uid, 0};
}

void clear_cached_mailbox(const std::string& account_id, const std::string& mailbox) {
  auto cache = open_cache_db(account_id);
  if (!cache) return;
  run_for_mailbox(*cache, cache_sql::kClearSummaries, mailbox);
  run_for_mailbox(*cache, cache_sql::kClearBodies, mailbox);
  run_for_mailbox(*cache, cache_sql::kClearState, mailbox);
}

MessageCache* ListingConnection::cache() {
  // A failed open is remembered too, so the later batches of the listing skip the cache rather
  // than retrying it for each batch.
  if (!tried_) {
    tried_ = true;
    cache_ = open_cache_db(account_id_);
  }
  return cache_ ? &*cache_ : nullptr;
}

void store_summary_batch(ListingConnection& connection, const std::string& mailbox,
                         const std::vector<MessageSummary>& summaries) {
  if (auto* cache = connection.cache()) cache_insert_messages(*cache, mailbox, summaries);
}

void store_flag_batch(ListingConnection& connection, const std::string& mailbox,
                      const std::vector<FlagUpdate>& updates) {
  if (auto* cache = connection.cache()) cache_update_flags(*cache, mailbox, updates);
}

std::vector<MessageSummary> store_and_page_summaries(const ListingUpdate& update) {
  // Holds a connection opened here alive until the return, because `cache` points into it.
  std::optional<MessageCache> own;
  MessageCache* cache = nullptr;
  if (update.connection) {
    cache = update.connection->cache();
  } else if ((own = open_cache_db(update.account_id))) {
    cache = &*own;
  }
  // Without a cache, the earlier batches' newest summaries (at most `limit`) are merged with the
  // new ones and cut to `limit`; flag updates and vanished UIDs have nowhere to go and are
  // dropped.
  if (!cache) {
    std::vector<MessageSummary> fetched =
        update.stored_before ? update.stored_before->newest : std::vector<MessageSummary>();
    fetched.insert(fetched.end(), update.new_summaries.begin(), update.new_summaries.end());
    return newest_first(std::move(fetched), update.limit);
  }

  if (!update.new_summaries.empty())
    cache_insert_messages(*cache, update.mailbox, update.new_summaries);
  // Example: earlier batches reached UID 40 and the new UIDs are "41", "abc" and "45", so the
  // state saves 45. With no parsable UID at all, the previous highest is kept.
  if (!update.new_summaries.empty() || update.stored_before) {
    const auto stored_highest =
        update.stored_before ? update.stored_before->highest_uid : std::nullopt;
    const auto highest = highest_listed_uid(update.new_summaries, stored_highest);
    cache_put_mailbox_state(
        *cache, update.mailbox,
        MailboxState{update.uid_validity, highest.value_or(update.previous_highest_uid), 0});
  }
  // Also runs for an empty list, where cache_update_flags returns at once.
  cache_update_flags(*cache, update.mailbox, update.flag_updates);
  if (update.server_uids) cache_delete_vanished(*cache, update.mailbox, *update.server_uids);
  return read_page(*cache, update.mailbox, update.limit);
}

std::optional<MessageDetail> load_cached_message(const std::string& account_id,
                                                 const std::string& mailbox, std::uint32_t uid) {
  auto cache = open_cache_db(account_id);
  if (!cache) return std::nullopt;
  try {
    SQLite::Statement query(cache->database, std::string(cache_sql::kCachedMessage));
    query.bind(1, mailbox);
    query.bind(2, uid);
    if (!query.executeStep()) return std::nullopt;
    MessageDetail message;
    message.uid = std::to_string(uid);
    message.mailbox = mailbox;
    message.subject = column_text_or_empty(query.getColumn(0));
    message.from = {Address{column_text_or_empty(query.getColumn(1)),
                            column_text_or_empty(query.getColumn(2))}};
    // A NULL column counts as an empty list; JSON that cannot be read leaves the list untouched.
    for (auto [column, list] : {std::pair{3, &message.to}, std::pair{4, &message.cc}}) {
      const SQLite::Column json = query.getColumn(column);
      auto addresses =
          read_address_list(json.isNull() ? std::string("[]") : column_text_or_empty(json));
      if (addresses) *list = std::move(*addresses);
    }
    message.date = column_text_or_empty(query.getColumn(5));
    message.flags = split_flag_names(column_text_or_empty(query.getColumn(6)));
    message.text_body = column_text_or_empty(query.getColumn(8));
    message.html_body = column_text_or_empty(query.getColumn(9));
    const SQLite::Column attachments_json = query.getColumn(10);
    auto attachments = read_attachment_info(
        attachments_json.isNull() ? std::string("[]") : column_text_or_empty(attachments_json));
    if (attachments) message.attachments = std::move(*attachments);
    return message;
  } catch (const SQLite::Exception&) {
    return std::nullopt;
  }
}

void store_cached_body(const std::string& account_id, const std::string& mailbox,
                       const MessageDetail& message, std::uint32_t uid) {
  auto cache = open_cache_db(account_id);
  if (!cache) return;
  try {
    // The attachment list is a temporary, so it is bound with a copy rather than without one.
    SQLite::Statement insert(cache->database, std::string(cache_sql::kInsertBody));
    insert.bind(1, mailbox);
    insert.bind(2, uid);
    insert.bind(3, message.text_body);
    insert.bind(4, message.html_body);
    insert.bind(5, write_attachment_list(message.attachments));
    insert.exec();
  } catch (const SQLite::Exception&) {
  }
}

}  // namespace tervalo

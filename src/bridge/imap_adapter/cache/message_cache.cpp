#include "bridge/imap_adapter/cache/message_cache.hpp"

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <unordered_set>

#include "bridge/imap_adapter/cache/message_cache_sql.hpp"
#include "store/cache_dir.hpp"
#include "store/owner_only_database.hpp"

namespace tervalo {
namespace {

constexpr int kBusyTimeoutMs = 5000;

// The id becomes a file name: it must not leave the folder or name the account store.
bool names_own_cache_file(std::string_view account_id) {
  return !account_id.empty() && account_id != "." && account_id != ".." &&
         account_id != "accounts" && account_id.find('/') == std::string_view::npos &&
         account_id.find('\0') == std::string_view::npos;
}

SQLite::Statement prepare(MessageCache& cache, std::string_view sql) {
  return SQLite::Statement(cache.database, std::string(sql));
}

// Runs one statement that answers no rows; a failure is swallowed like every cache failure.
void run_ignoring_failure(MessageCache& cache, std::string_view sql) {
  try {
    cache.database.exec(std::string(sql));
  } catch (const SQLite::Exception&) {
  }
}

// Runs `work` between BEGIN DEFERRED and COMMIT. A failed BEGIN runs nothing; a failed COMMIT
// leaves the transaction open, so it is rolled back and nothing of the batch stays. A statement
// that cannot even be prepared fails the whole batch the same way.
template <class Work>
void in_one_transaction(MessageCache& cache, Work work) {
  try {
    cache.database.exec(std::string(cache_sql::kBegin));
  } catch (const SQLite::Exception&) {
    return;
  }
  try {
    work();
    cache.database.exec(std::string(cache_sql::kCommit));
  } catch (const SQLite::Exception&) {
    run_ignoring_failure(cache, cache_sql::kRollback);
  }
}

std::optional<std::uint32_t> column_as_uint32(const SQLite::Column& column) {
  if (!column.isInteger()) return std::nullopt;
  const std::int64_t value = column.getInt64();
  if (value < 0 || value > std::numeric_limits<std::uint32_t>::max()) return std::nullopt;
  return static_cast<std::uint32_t>(value);
}

std::string column_text(const SQLite::Column& column) {
  return column.isText() ? column.getString() : std::string();
}

std::vector<Address> column_addresses(const SQLite::Column& column) {
  const std::string text = column.isNull() ? std::string("[]") : column_text(column);
  auto addresses = read_address_list(text);
  return addresses ? std::move(*addresses) : std::vector<Address>();
}

// The stored flags of the cached rows among `updates`' UIDs, by UID; a column that holds no text
// is kept as nothing. Nothing at all when they cannot be read: then every row is written.
using StoredFlags = std::vector<std::pair<std::uint32_t, std::optional<std::string>>>;

std::optional<StoredFlags> cached_flags(MessageCache& cache, const std::string& mailbox,
                                        const std::vector<FlagUpdate>& updates) {
  const auto [lowest, highest] = std::minmax_element(
      updates.begin(), updates.end(),
      [](const FlagUpdate& a, const FlagUpdate& b) { return a.first < b.first; });
  StoredFlags stored;
  try {
    auto query = prepare(cache, cache_sql::kCachedFlags);
    query.bindNoCopy(1, mailbox);
    query.bind(2, lowest->first);
    query.bind(3, highest->first);
    while (query.executeStep()) {
      const auto uid = column_as_uint32(query.getColumn(0));
      if (!uid) continue;
      const SQLite::Column flags = query.getColumn(1);
      stored.emplace_back(
          *uid, flags.isText() ? std::optional<std::string>(flags.getString()) : std::nullopt);
    }
  } catch (const SQLite::Exception&) {
    return std::nullopt;
  }
  return stored;
}

// Whether writing `flags` for `uid` changes its row: false for a UID without a row, which the
// update would not touch either. A row about to change is noted with its new flags, so a UID
// the server lists twice ends with its last flags, as when every row is written.
bool flags_change(StoredFlags& stored, std::uint32_t uid, const std::string& flags) {
  const auto row = std::lower_bound(
      stored.begin(), stored.end(), uid,
      [](const StoredFlags::value_type& entry, std::uint32_t key) { return entry.first < key; });
  if (row == stored.end() || row->first != uid) return false;
  if (row->second == flags) return false;
  row->second = flags;
  return true;
}

// Summaries written by one run of the many-row insert. A batch of the sync pass holds a
// thousand; what is left over goes in one row at a time.
constexpr std::size_t kRowsPerInsert = 50;

// The texts of a row that its summary does not hold as they are stored, kept until the row's
// statement has run.
struct RowTexts {
  std::string to_json;
  std::string cc_json;
  std::string flags;
};

// Binds one summary to the eleven values after the mailbox, from `first` on.
void bind_summary(SQLite::Statement& insert, int first, const MessageSummary& summary,
                  RowTexts& texts) {
  static const std::string no_text;
  insert.bind(first, cached_uid_number(summary.uid));
  insert.bindNoCopy(first + 1, summary.subject);
  insert.bindNoCopy(first + 2, summary.from.empty() ? no_text : summary.from.front().name);
  insert.bindNoCopy(first + 3, summary.from.empty() ? no_text : summary.from.front().email);
  texts.to_json = write_address_list(summary.to);
  insert.bindNoCopy(first + 4, texts.to_json);
  texts.cc_json = write_address_list(summary.cc);
  insert.bindNoCopy(first + 5, texts.cc_json);
  insert.bindNoCopy(first + 6, summary.date);
  texts.flags = join_flag_names(summary.flags);
  insert.bindNoCopy(first + 7, texts.flags);
  insert.bind(first + 8, static_cast<std::int64_t>(summary.size));
  insert.bind(first + 9, summary.has_attachments ? 1 : 0);
  insert.bindNoCopy(first + 10, summary.preview);
}

}  // namespace

std::optional<MessageCache> open_cache_db(std::string_view account_id) {
  if (!names_own_cache_file(account_id)) return std::nullopt;
  try {
    auto database = open_owner_only_database(message_cache_file(account_id), kBusyTimeoutMs);
    if (!database) return std::nullopt;
    MessageCache cache{std::move(*database)};
    run_ignoring_failure(cache, cache_sql::kJournal);
    run_ignoring_failure(cache, cache_sql::kSynchronous);
    run_ignoring_failure(cache, cache_sql::kSchema);
    return cache;
  } catch (const SQLite::Exception&) {
    return std::nullopt;
  }
}

std::optional<MailboxState> cache_get_mailbox_state(MessageCache& cache, std::string_view mailbox) {
  try {
    auto query = prepare(cache, cache_sql::kReadState);
    query.bind(1, std::string(mailbox));
    if (!query.executeStep()) return std::nullopt;
    const auto uid_validity = column_as_uint32(query.getColumn(0));
    const auto highest_uid = column_as_uint32(query.getColumn(1));
    if (!uid_validity || !highest_uid) return std::nullopt;
    MailboxState state{*uid_validity, *highest_uid, 0};
    const SQLite::Column modseq = query.getColumn(2);
    if (modseq.isInteger() && modseq.getInt64() >= 0)
      state.highest_modseq = static_cast<std::uint64_t>(modseq.getInt64());
    return state;
  } catch (const SQLite::Exception&) {
    return std::nullopt;
  }
}

void cache_put_mailbox_state(MessageCache& cache, std::string_view mailbox,
                             const MailboxState& state) {
  try {
    auto write = prepare(cache, cache_sql::kWriteState);
    write.bind(1, std::string(mailbox));
    write.bind(2, state.uid_validity);
    write.bind(3, state.highest_uid);
    write.bind(4, static_cast<std::int64_t>(state.highest_modseq));
    write.exec();
  } catch (const SQLite::Exception&) {
  }
}

void cache_insert_messages(MessageCache& cache, std::string_view mailbox,
                           const std::vector<MessageSummary>& summaries) {
  in_one_transaction(cache, [&] {
    // Statements are prepared once for the whole batch, and texts bound without a copy: each
    // one outlives the run of its statement (the mailbox and the row texts here, the rest in
    // `summaries`), and bindings survive a reset.
    const std::string mailbox_text(mailbox);
    std::vector<RowTexts> texts(std::min(summaries.size(), kRowsPerInsert));
    auto insert_one = prepare(cache, cache_sql::kInsertSummary);
    insert_one.bindNoCopy(1, mailbox_text);
    auto insert_each = [&](std::size_t from, std::size_t to) {
      for (std::size_t row = from; row < to; ++row) {
        try {
          insert_one.tryReset();
          bind_summary(insert_one, 2, summaries[row], texts.front());
          insert_one.exec();
        } catch (const SQLite::Exception&) {
          // A row that cannot be written is left out; the rest of the batch still counts.
        }
      }
    };
    std::size_t done = 0;
    if (summaries.size() >= kRowsPerInsert) {
      auto insert_many = prepare(cache, cache_sql::insert_summaries(kRowsPerInsert));
      insert_many.bindNoCopy(1, mailbox_text);
      for (; summaries.size() - done >= kRowsPerInsert; done += kRowsPerInsert) {
        try {
          insert_many.tryReset();
          for (std::size_t row = 0; row < kRowsPerInsert; ++row) {
            bind_summary(insert_many, static_cast<int>(2 + row * cache_sql::kSummaryRowValues),
                         summaries[done + row], texts[row]);
          }
          insert_many.exec();
        } catch (const SQLite::Exception&) {
          // A failed statement leaves none of its rows: they are written one by one instead,
          // so that only a row that cannot be written is left out.
          insert_each(done, done + kRowsPerInsert);
        }
      }
    }
    insert_each(done, summaries.size());
  });
}

void cache_update_flags(MessageCache& cache, std::string_view mailbox,
                        const std::vector<FlagUpdate>& updates) {
  if (updates.empty()) return;
  const std::string mailbox_text(mailbox);
  auto stored = cached_flags(cache, mailbox_text, updates);
  in_one_transaction(cache, [&] {
    auto rewrite = prepare(cache, cache_sql::kUpdateFlags);
    std::string flags;
    rewrite.bindNoCopy(2, mailbox_text);
    for (const auto& [uid, names] : updates) {
      flags = join_flag_names(names);
      if (stored && !flags_change(*stored, uid, flags)) continue;
      try {
        rewrite.reset();
        rewrite.bindNoCopy(1, flags);
        rewrite.bind(3, uid);
        rewrite.exec();
      } catch (const SQLite::Exception&) {
      }
    }
  });
}

void cache_delete_vanished(MessageCache& cache, std::string_view mailbox,
                           const std::vector<std::uint32_t>& server_uids) {
  std::vector<std::uint32_t> cached;
  try {
    auto query = prepare(cache, cache_sql::kCachedUids);
    query.bind(1, std::string(mailbox));
    while (query.executeStep()) {
      if (auto uid = column_as_uint32(query.getColumn(0))) cached.push_back(*uid);
    }
  } catch (const SQLite::Exception&) {
    cached.clear();
  }
  const std::unordered_set<std::uint32_t> on_server(server_uids.begin(), server_uids.end());
  for (std::uint32_t uid : cached) {
    if (on_server.contains(uid)) continue;
    for (std::string_view sql : {cache_sql::kDeleteSummary, cache_sql::kDeleteBody}) {
      try {
        auto remove = prepare(cache, sql);
        remove.bind(1, std::string(mailbox));
        remove.bind(2, uid);
        remove.exec();
      } catch (const SQLite::Exception&) {
      }
    }
  }
}

std::optional<MessageSummary> map_cached_summary_row(SQLite::Statement& row,
                                                     std::string_view mailbox) {
  const auto uid = column_as_uint32(row.getColumn(0));
  if (!uid) return std::nullopt;
  MessageSummary summary;
  summary.uid = std::to_string(*uid);
  summary.mailbox = std::string(mailbox);
  summary.subject = column_text(row.getColumn(1));
  summary.from = {Address{column_text(row.getColumn(2)), column_text(row.getColumn(3))}};
  summary.to = column_addresses(row.getColumn(4));
  summary.cc = column_addresses(row.getColumn(5));
  summary.date = column_text(row.getColumn(6));
  summary.flags = split_flag_names(column_text(row.getColumn(7)));
  const SQLite::Column size = row.getColumn(8);
  summary.size =
      size.isInteger() && size.getInt64() >= 0 ? static_cast<std::uint64_t>(size.getInt64()) : 0;
  const SQLite::Column has_attachments = row.getColumn(9);
  summary.has_attachments =
      has_attachments.isInteger() &&
      static_cast<std::int32_t>(has_attachments.getInt64()) == has_attachments.getInt64() &&
      has_attachments.getInt64() != 0;
  summary.preview = column_text(row.getColumn(10));
  return summary;
}

std::uint32_t cached_uid_number(std::string_view uid) {
  if (uid.starts_with('+')) uid.remove_prefix(1);
  std::uint32_t number = 0;
  const auto [end, failed] = std::from_chars(uid.data(), uid.data() + uid.size(), number);
  if (uid.empty() || failed != std::errc() || end != uid.data() + uid.size()) return 0;
  return number;
}

std::string join_flag_names(const std::vector<std::string>& flags) {
  std::string joined;
  for (std::size_t i = 0; i < flags.size(); ++i) {
    if (i > 0) joined += ',';
    joined += flags[i];
  }
  return joined;
}

std::vector<std::string> split_flag_names(std::string_view joined) {
  std::vector<std::string> flags;
  if (joined.empty()) return flags;
  std::size_t start = 0;
  while (true) {
    const std::size_t comma = joined.find(',', start);
    flags.emplace_back(joined.substr(
        start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return flags;
    start = comma + 1;
  }
}

}  // namespace tervalo

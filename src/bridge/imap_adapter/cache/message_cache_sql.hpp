#pragma once
// The message cache's statements, word for word: the file format is shared with every earlier
// run of the program, so the schema and the queries do not change shape.
#include <cstddef>
#include <string>
#include <string_view>

namespace tervalo::cache_sql {

inline constexpr std::string_view kJournal = "PRAGMA journal_mode=WAL;";
// The cache only saves fetching again, so a commit need not wait for the disk: with the WAL
// journal the file stays consistent after a crash, and at worst the last commits are fetched
// again. Waiting for the disk at every batch would cost more than the listing's network time.
inline constexpr std::string_view kSynchronous = "PRAGMA synchronous=NORMAL;";

inline constexpr std::string_view kSchema =
    "CREATE TABLE IF NOT EXISTS messages (\n"
    "                mailbox TEXT NOT NULL,\n"
    "                uid INTEGER NOT NULL,\n"
    "                subject TEXT,\n"
    "                from_name TEXT,\n"
    "                from_email TEXT,\n"
    "                to_json TEXT,\n"
    "                cc_json TEXT,\n"
    "                date TEXT,\n"
    "                flags TEXT,\n"
    "                size INTEGER,\n"
    "                has_attachments INTEGER,\n"
    "                preview TEXT,\n"
    "                PRIMARY KEY (mailbox, uid)\n"
    "            );\n"
    "            CREATE TABLE IF NOT EXISTS mailbox_state (\n"
    "                mailbox TEXT PRIMARY KEY,\n"
    "                uid_validity INTEGER,\n"
    "                highest_uid INTEGER,\n"
    "                highest_modseq INTEGER,\n"
    "                last_sync TEXT\n"
    "            );\n"
    "            CREATE TABLE IF NOT EXISTS bodies (\n"
    "                mailbox TEXT NOT NULL,\n"
    "                uid INTEGER NOT NULL,\n"
    "                text_body TEXT,\n"
    "                html_body TEXT,\n"
    "                attachments_json TEXT,\n"
    "                headers_json TEXT,\n"
    "                PRIMARY KEY (mailbox, uid)\n"
    "            );";

inline constexpr std::string_view kReadState =
    "SELECT uid_validity, highest_uid, highest_modseq FROM mailbox_state WHERE mailbox = ?1";

inline constexpr std::string_view kWriteState =
    "INSERT OR REPLACE INTO mailbox_state (mailbox, uid_validity, highest_uid, highest_modseq, "
    "last_sync)\n"
    "             VALUES (?1, ?2, ?3, ?4, datetime('now'))";

inline constexpr std::string_view kInsertSummary =
    "INSERT OR REPLACE INTO messages (mailbox, uid, subject, from_name, from_email, to_json, "
    "cc_json, date, "
    "flags, size, has_attachments, preview)\n"
    "                 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)";

// The same insert for `rows` rows at once, ?1 (the mailbox) shared by all of them and row r
// (from 0) holding ?(2 + 11r) to ?(12 + 11r) in the single row's order. Run once per `rows`
// summaries instead of once per summary: the cost of running a statement is about that of
// writing a row.
inline constexpr std::size_t kSummaryRowValues = 11;
inline std::string insert_summaries(std::size_t rows) {
  std::string sql(kInsertSummary.substr(0, kInsertSummary.find("VALUES")));
  sql += "VALUES ";
  for (std::size_t row = 0; row < rows; ++row) {
    sql += row == 0 ? "(?1" : ", (?1";
    for (std::size_t value = 0; value < kSummaryRowValues; ++value) {
      sql += ", ?" + std::to_string(2 + row * kSummaryRowValues + value);
    }
    sql += ')';
  }
  return sql;
}

inline constexpr std::string_view kCachedUids =
    "SELECT uid FROM messages WHERE mailbox = ?1 ORDER BY uid";

inline constexpr std::string_view kDeleteSummary =
    "DELETE FROM messages WHERE mailbox = ?1 AND uid = ?2";
inline constexpr std::string_view kDeleteBody =
    "DELETE FROM bodies WHERE mailbox = ?1 AND uid = ?2";

inline constexpr std::string_view kUpdateFlags =
    "UPDATE messages SET flags = ?1 WHERE mailbox = ?2 AND uid = ?3";
// The stored flags of a UID range, read before a refresh so that only changed rows are written.
inline constexpr std::string_view kCachedFlags =
    "SELECT uid, flags FROM messages WHERE mailbox = ?1 AND uid BETWEEN ?2 AND ?3 ORDER BY uid";

inline constexpr std::string_view kPage =
    "SELECT uid, subject, from_name, from_email, to_json, cc_json, date, flags, size, "
    "has_attachments, preview\n"
    "             FROM messages WHERE mailbox = ?1 ORDER BY uid DESC LIMIT ?2";

inline constexpr std::string_view kClearSummaries = "DELETE FROM messages WHERE mailbox = ?1";
inline constexpr std::string_view kClearBodies = "DELETE FROM bodies WHERE mailbox = ?1";
inline constexpr std::string_view kClearState = "DELETE FROM mailbox_state WHERE mailbox = ?1";

inline constexpr std::string_view kInsertBody =
    "INSERT OR REPLACE INTO bodies (mailbox, uid, text_body, html_body, attachments_json)\n"
    "             VALUES (?1, ?2, ?3, ?4, ?5)";

inline constexpr std::string_view kCachedMessage =
    "SELECT m.subject, m.from_name, m.from_email, m.to_json, m.cc_json, m.date, m.flags, m.size,\n"
    "                    b.text_body, b.html_body, b.attachments_json\n"
    "             FROM messages m JOIN bodies b ON m.mailbox = b.mailbox AND m.uid = b.uid\n"
    "             WHERE m.mailbox = ?1 AND m.uid = ?2";

inline constexpr std::string_view kBegin = "BEGIN DEFERRED";
inline constexpr std::string_view kCommit = "COMMIT";
inline constexpr std::string_view kRollback = "ROLLBACK";

}  // namespace tervalo::cache_sql

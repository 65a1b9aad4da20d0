#pragma once
// Opening a SQLite database of the IMAP mode (the account store, a message cache) so that only
// this user can read it.
#include <SQLiteCpp/Database.h>

#include <filesystem>
#include <optional>

namespace tervalo {

// Creates cache_dir() when missing and opens `file` in it, creating it when missing, with the
// file made 0600 before SQLite opens it: SQLite gives the database's -wal, -shm and journal
// files the database file's mode. Nothing when the folder or the file cannot be made; a
// failure of SQLite itself throws SQLite::Exception.
std::optional<SQLite::Database> open_owner_only_database(const std::filesystem::path& file,
                                                         int busy_timeout_ms);

}  // namespace tervalo

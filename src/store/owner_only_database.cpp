#include "store/owner_only_database.hpp"

#include "platform/owner_only_files.hpp"
#include "store/cache_dir.hpp"

namespace tervalo {

std::optional<SQLite::Database> open_owner_only_database(const std::filesystem::path& file,
                                                         int busy_timeout_ms) {
  if (!create_cache_dir() || !make_owner_only_file(file)) return std::nullopt;
  // A connection is used by one job at a time and never shared between threads at once, so
  // SQLite need not lock it around every call: with thousands of rows per batch those locks
  // cost more than some of the rows.
  return SQLite::Database(file.string(),
                          SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE | SQLite::OPEN_NOMUTEX,
                          busy_timeout_ms);
}

}  // namespace tervalo

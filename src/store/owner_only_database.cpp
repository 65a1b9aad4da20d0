#include "store/owner_only_database.hpp"

#include "platform/owner_only_files.hpp"
#include "store/cache_dir.hpp"

namespace tervalo {

std::optional<SQLite::Database> open_owner_only_database(const std::filesystem::path& file,
                                                         int busy_timeout_ms) {
  if (!create_cache_dir() || !make_owner_only_file(file)) return std::nullopt;
  return SQLite::Database(file.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE,
                          busy_timeout_ms);
}

}  // namespace tervalo

#include "store/cache_dir.hpp"

#include <string>

#include "platform/folders.hpp"

namespace tervalo {

std::filesystem::path cache_dir() {
  return local_app_data_dir() / "tervalo" / "imap-cache";
}

std::filesystem::path message_cache_file(std::string_view account_id) {
  return cache_dir() / (std::string(account_id) + ".db");
}

}  // namespace tervalo

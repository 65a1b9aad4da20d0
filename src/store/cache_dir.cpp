/*
 * Derives the IMAP mode's folder and per-account file paths from the local app data folder, and
 * narrows that folder and the entries directly in it to their owner; the path functions touch
 * nothing on disk.
 */
#include "store/cache_dir.hpp"

#include <string>
#include <system_error>

#include "platform/folders.hpp"
#include "platform/owner_only_files.hpp"
#include "platform/private_folders.hpp"

namespace tervalo {

std::filesystem::path cache_dir() {
  return local_app_data_dir() / "tervalo" / "imap-cache";
}

std::filesystem::path message_cache_file(std::string_view account_id) {
  return cache_dir() / (std::string(account_id) + ".db");
}

bool create_cache_dir() {
  const std::filesystem::path dir = cache_dir();
  if (!create_folders(dir, 0700)) return false;
  // Runs after creation too, because an existing folder keeps whatever mode it had.
  restrict_to_owner(dir);
  return true;
}

void restrict_cache_dir_to_owner() {
  const std::filesystem::path dir = cache_dir();
  restrict_to_owner(dir);
  std::error_code failed;
  // An error opening or advancing the iterator ends the loop quietly; subfolders are not entered.
  for (std::filesystem::directory_iterator entry(dir, failed), end; !failed && entry != end;
       entry.increment(failed)) {
    restrict_to_owner(entry->path());
  }
}

}  // namespace tervalo

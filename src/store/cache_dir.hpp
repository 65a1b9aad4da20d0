#pragma once
// The folder of the IMAP mode's files: the account store, one message cache per account and
// the send trace.
#include <filesystem>
#include <string_view>

namespace tervalo {

// <local app data>/tervalo/imap-cache. Taking the path creates nothing; each user creates the
// folder before opening a file in it.
std::filesystem::path cache_dir();

// The account's message cache: the account id followed by ".db" in cache_dir().
std::filesystem::path message_cache_file(std::string_view account_id);

}  // namespace tervalo

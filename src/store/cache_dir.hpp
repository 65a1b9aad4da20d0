#pragma once
// The folder of the IMAP mode's files: the account store, one message cache per account and
// the send trace. They hold whole messages and account settings, so only their user may read
// them: the folder is 0700 and its files 0600.
#include <filesystem>
#include <string_view>

namespace tervalo {

// <local app data>/tervalo/imap-cache. Taking the path creates nothing; each user creates the
// folder before opening a file in it.
std::filesystem::path cache_dir();

// The account's message cache: the account id followed by ".db" in cache_dir().
std::filesystem::path message_cache_file(std::string_view account_id);

// Creates cache_dir() and its missing parents with mode 0700; an existing cache_dir() loses
// any access of others. False when it cannot be created.
bool create_cache_dir();

// cache_dir() and every file in it lose any access of group and others: earlier versions made
// them readable to every user. Run at start.
void restrict_cache_dir_to_owner();

}  // namespace tervalo

#pragma once
// Where the page's per-user cache files live: directly in <data folder>/tervalo/Cache, one file
// per user named after the user, and nowhere else.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tervalo {

// The Cache folder as an absolute path (the data folder may be the relative ".").
std::filesystem::path cache_folder();

// Keeps Unicode letters and digits, "-", "." and "@"; every other scalar value becomes "_".
std::string sanitize_user_name(std::string_view user_name);

// The user's cache file: cache_folder() / (sanitize_user_name(user_name) + "_cache.json").
std::filesystem::path cache_file_path(std::string_view user_name);

// The page's path, accepted only when it names a file directly in the Cache folder (after
// making it absolute and resolving "." and ".." without consulting the disk).
std::expected<std::filesystem::path, std::string> checked_cache_file_path(
    std::string_view file_path);

}  // namespace tervalo

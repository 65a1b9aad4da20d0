/*
 * Decides where per-user cache files live and which page paths count as one. Paths are made
 * absolute and lexically normalized, and a path passes only if its parent equals the normalized
 * Cache folder.
 */
#include "commands/cache/cache_file_location.hpp"

#include "platform/folders.hpp"
#include "util/unicode_alphanumeric.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

// When absolute fails, the path is kept as given and then normalized without consulting the disk.
std::filesystem::path absolute_normal(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
  return (absolute.empty() ? path : absolute).lexically_normal();
}

}  // namespace

std::filesystem::path cache_folder() {
  return absolute_normal(local_app_data_dir() / "tervalo" / "Cache");
}

std::string sanitize_user_name(std::string_view user_name) {
  std::string sanitized;
  for (char32_t code_point : decode_utf8_lossy(user_name)) {
    const bool kept = is_unicode_alphanumeric(code_point) || code_point == U'-' ||
                      code_point == U'.' || code_point == U'@';
    append_utf8(sanitized, kept ? code_point : U'_');
  }
  return sanitized;
}

std::filesystem::path cache_file_path(std::string_view user_name) {
  return cache_folder() / (sanitize_user_name(user_name) + "_cache.json");
}

std::expected<std::filesystem::path, std::string> checked_cache_file_path(
    std::string_view file_path) {
  const auto refused = [&] {
    return std::unexpected("not a cache file: \"" + to_valid_utf8(file_path) + "\"");
  };
  if (file_path.empty() || file_path.find('\0') != std::string_view::npos) return refused();
  const std::filesystem::path path = absolute_normal(std::filesystem::path(file_path));
  const std::filesystem::path name = path.filename();
  // For example, tervalo/Cache/../victim.json normalizes to .../tervalo/victim.json, whose parent
  // is not Cache. tervalo/Cache/ normalizes to an empty file name, and files in subfolders fail
  // the exact parent comparison.
  if (name.empty() || name == "." || name == ".." || path.parent_path() != cache_folder()) {
    return refused();
  }
  return path;
}

}  // namespace tervalo

#include "platform/private_folders.hpp"

#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/os_error.hpp"

namespace tervalo {
namespace {

std::filesystem::path absolute_from_environment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value != '/') return {};
  return value;
}

}  // namespace

std::expected<void, std::string> create_folders(const std::filesystem::path& folder,
                                                unsigned mode) {
  std::filesystem::path partial;
  for (const auto& component : folder) {
    partial /= component;
    if (mkdir(partial.c_str(), mode) == 0) continue;
    // An existing folder is fine, whatever mkdir says about it (EEXIST, or EROFS and EACCES
    // on some file systems).
    const int error = errno;
    struct stat info {};
    if (stat(partial.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
    return std::unexpected(os_error_text(error == EEXIST ? ENOTDIR : error));
  }
  return {};
}

std::expected<std::filesystem::path, std::string> private_temp_folder() {
  std::filesystem::path folder;
  if (auto runtime = absolute_from_environment("XDG_RUNTIME_DIR"); !runtime.empty()) {
    folder = runtime / "tervalo";
  } else {
    std::error_code ignored;
    std::filesystem::path temp = std::filesystem::temp_directory_path(ignored);
    if (temp.empty()) temp = "/tmp";
    folder = temp / ("tervalo-" + std::to_string(geteuid()));
  }
  if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    return std::unexpected(os_error_text(errno));
  }
  // The temp folder is shared: someone else may have made this name first, or put a link there.
  struct stat info {};
  if (lstat(folder.c_str(), &info) != 0) return std::unexpected(os_error_text(errno));
  if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
    return std::unexpected("the folder " + folder.string() +
                           " is not a private folder of this user");
  }
  if ((info.st_mode & 077) != 0 && chmod(folder.c_str(), 0700) != 0) {
    return std::unexpected(os_error_text(errno));
  }
  return folder;
}

}  // namespace tervalo

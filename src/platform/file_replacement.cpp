/*
 * Replaces a file's content by writing it to a new temporary file in the same folder. The
 * temporary file is flushed to disk, closed and then renamed over the target. Any failure removes
 * the temporary file and leaves the target untouched.
 */
#include "platform/file_replacement.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include "platform/os_error.hpp"

namespace tervalo {
namespace {

// write may store only part of the bytes, so it is repeated on the rest. An interrupted call is
// retried.
std::expected<void, std::string> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(os_error_text(errno));
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

}  // namespace

std::expected<void, std::string> replace_file_content(const std::filesystem::path& file,
                                                      std::string_view bytes) {
  std::string temporary = (file.parent_path() / ".tervalo-write-XXXXXX").string();
  // mkostemp creates the file with mode 0600 and a name nobody else holds.
  const int fd = mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) return std::unexpected(os_error_text(errno));
  auto result = write_all(fd, bytes);
  // Flushed before the rename, so the new name never points at unwritten data.
  if (result && fsync(fd) != 0) result = std::unexpected(os_error_text(errno));
  if (close(fd) != 0 && result) result = std::unexpected(os_error_text(errno));
  if (result && rename(temporary.c_str(), file.c_str()) != 0) {
    result = std::unexpected(os_error_text(errno));
  }
  // Reached only on failure, so a renamed file is never removed.
  if (!result) unlink(temporary.c_str());
  return result;
}

}  // namespace tervalo

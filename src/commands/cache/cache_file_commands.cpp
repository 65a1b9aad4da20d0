/*
 * Carries out the page's cache file commands. get_cache_file_path creates the Cache folder with
 * mode 0700 and answers the user's file path. Read, write and delete first pass the page's path
 * through checked_cache_file_path, so nothing outside that folder is touched. A missing file reads
 * as empty text and deletes as success; other system failures reach the page as os_error_text of
 * errno.
 */
#include "commands/cache/cache_file_commands.hpp"

#include <errno.h>
#include <fcntl.h>
#include <unistd.h>

#include "commands/cache/cache_file_location.hpp"
#include "platform/file_replacement.hpp"
#include "platform/os_error.hpp"
#include "platform/private_folders.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

// The cache holds the user's mail, so its folder is the user's alone.
constexpr unsigned kCacheFolderMode = 0700;

// Reads in 64 KiB chunks until read answers 0, retrying on EINTR. Any other failure closes the
// descriptor and answers errno, so callers can tell ENOENT apart.
std::expected<std::string, int> read_whole_file(const std::filesystem::path& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(errno);
  std::string content;
  char buffer[65536];
  while (true) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      close(fd);
      return std::unexpected(error);
    }
    if (got == 0) break;
    content.append(buffer, static_cast<std::size_t>(got));
  }
  close(fd);
  return content;
}

}  // namespace

CommandResult get_cache_file_path(const CommandArgs& args) {
  if (auto created = create_folders(cache_folder(), kCacheFolderMode); !created) {
    return std::unexpected(created.error());
  }
  return json::Value(to_valid_utf8(cache_file_path(args.text("username")).native()));
}

CommandResult read_cache_file(const CommandArgs& args) {
  auto path = checked_cache_file_path(args.text("filePath"));
  if (!path) return std::unexpected(path.error());
  auto content = read_whole_file(*path);
  if (!content) {
    if (content.error() == ENOENT) return json::Value("");
    return std::unexpected(os_error_text(content.error()));
  }
  // The file is refused rather than repaired, so the page never receives text that differs from
  // the file's bytes.
  if (!is_valid_utf8(*content)) {
    return std::unexpected(std::string("stream did not contain valid UTF-8"));
  }
  return json::Value(std::move(*content));
}

CommandResult write_cache_file(const CommandArgs& args) {
  auto path = checked_cache_file_path(args.text("filePath"));
  if (!path) return std::unexpected(path.error());
  // Writing creates the folder when it is missing, so a write also works before
  // get_cache_file_path was ever called.
  if (auto created = create_folders(path->parent_path(), kCacheFolderMode); !created) {
    return std::unexpected(created.error());
  }
  // A failed write must not cut the user's existing cache short.
  if (auto written = replace_file_content(*path, args.text("content")); !written) {
    return std::unexpected(written.error());
  }
  return json::Value(true);
}

CommandResult delete_cache_file(const CommandArgs& args) {
  auto path = checked_cache_file_path(args.text("filePath"));
  if (!path) return std::unexpected(path.error());
  // ENOENT counts as success, so deleting twice answers true both times.
  if (unlink(path->c_str()) != 0 && errno != ENOENT) {
    return std::unexpected(os_error_text(errno));
  }
  return json::Value(true);
}

}  // namespace tervalo

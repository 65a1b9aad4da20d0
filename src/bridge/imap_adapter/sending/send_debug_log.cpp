#include "bridge/imap_adapter/sending/send_debug_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include "platform/private_folders.hpp"
#include "store/cache_dir.hpp"

namespace tervalo {

std::filesystem::path send_debug_log_file() {
  return cache_dir() / "debug.log";
}

void append_debug_log(const std::filesystem::path& file, std::string line) {
  line += '\n';
  // The trace goes beside the message caches, which may not exist yet, and is as private.
  (void)create_folders(file.parent_path(), 0700);
  // One write of the whole line with O_APPEND, so lines of sends running at the same time
  // never mix within a line.
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return;
  const ssize_t written = ::write(fd, line.data(), line.size());
  (void)written;
  ::close(fd);
}

}  // namespace tervalo

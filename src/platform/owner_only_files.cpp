#include "platform/owner_only_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tervalo {
namespace {

// Narrowed through the open descriptor, so the entry checked is the entry changed.
void restrict_open_entry(int fd) {
  struct stat info {};
  if (fstat(fd, &info) != 0) return;
  if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return;
  if ((info.st_mode & 077) != 0) (void)fchmod(fd, info.st_mode & 07700);
}

// O_NONBLOCK: a FIFO at the name must not hold the caller.
constexpr int kOpenFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

}  // namespace

bool make_owner_only_file(const std::filesystem::path& file) {
  const int fd = ::open(file.c_str(), kOpenFlags | O_CREAT, 0600);
  if (fd < 0) return false;
  restrict_open_entry(fd);
  ::close(fd);
  return true;
}

void restrict_to_owner(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), kOpenFlags);
  if (fd < 0) return;
  restrict_open_entry(fd);
  ::close(fd);
}

}  // namespace tervalo

#include "main/app_log.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace tervalo {
namespace {

constexpr const char* kLogFileName = "tervalo-all.log";

long long local_millis_of_day() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000LL + millis;
}

// Opened once per process; the descriptor stays open until the process ends.
int open_log_file() {
  const std::string path = log_file_path();
  // 0600 and no symlink following: the temporary folder is shared with other users.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW,
                        0600);
  if (fd < 0) {
    const std::string message = std::string("Failed to open log file: ") + std::strerror(errno) +
                                " (" + path + ")\n";
    (void)!::write(STDERR_FILENO, message.data(), message.size());
    std::_Exit(101);
  }
  return fd;
}

struct LogState {
  int fd = open_log_file();
  std::mutex lock;
};

LogState& log_state() {
  static LogState state;  // thread-safe one-time opening; later callers wait for it
  return state;
}

}  // namespace

std::string log_file_path() {
  std::error_code error;
  std::filesystem::path dir = std::filesystem::temp_directory_path(error);
  if (error) dir = "/tmp";
  return (dir / kLogFileName).string();
}

std::string format_log_line(long long millis_of_day, std::string_view category,
                            std::string_view message) {
  char stamp[64];
  const long long ms = millis_of_day % 1000;
  const long long total_seconds = millis_of_day / 1000;
  std::snprintf(stamp, sizeof stamp, "%02lld:%02lld:%02lld.%03lld", total_seconds / 3600,
                total_seconds / 60 % 60, total_seconds % 60, ms);
  std::string line;
  line.reserve(category.size() + message.size() + 24);
  line.append("[").append(stamp).append("] [").append(category).append("] ").append(message);
  line.push_back('\n');
  return line;
}

void write_log_line(std::string_view category, std::string_view message) {
  // Formatted before the lock so the lock covers only the write.
  const std::string line = format_log_line(local_millis_of_day(), category, message);
  LogState& state = log_state();
  std::lock_guard guard(state.lock);
  // One write per line; a failed write loses the line and nothing is reported.
  (void)!::write(state.fd, line.data(), line.size());
}

}  // namespace tervalo

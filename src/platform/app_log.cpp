#include "platform/app_log.hpp"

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

#include "platform/private_folders.hpp"

namespace tervalo {
namespace {

// Set before the first line at the latest; read once, by the opening.
std::string& log_file_name() {
  static std::string name(kProgramLogFileName);
  return name;
}

long long local_millis_of_day() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const std::time_t seconds = system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto millis = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
  return ((local.tm_hour * 60LL + local.tm_min) * 60LL + local.tm_sec) * 1000LL + millis;
}

[[noreturn]] void fail_to_open(const std::string& cause) {
  const std::string message = "Failed to open log file: " + cause + "\n";
  (void)!::write(STDERR_FILENO, message.data(), message.size());
  std::_Exit(101);
}

// A fresh file each run, made only by this process: the old log is removed first, and the new
// one is created exclusively and never through a link, so nothing placed there beforehand can
// receive the lines. Another run starting at the same moment may win the name in between; the
// removal is then simply repeated.
int open_log_file() {
  auto path = log_file_path();
  if (!path) fail_to_open(path.error());
  constexpr int kAttempts = 8;
  int error = 0;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (::unlink(path->c_str()) != 0 && errno != ENOENT) {
      error = errno;
      break;
    }
    const int fd = ::open(path->c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) return fd;
    error = errno;
    if (error != EEXIST) break;
  }
  fail_to_open(std::string(std::strerror(error)) + " (" + path->string() + ")");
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

void use_log_file_name(std::string_view file_name) {
  log_file_name() = file_name;
}

std::expected<std::filesystem::path, std::string> log_file_path() {
  auto folder = private_temp_folder();
  if (!folder) return std::unexpected(std::move(folder.error()));
  return *folder / log_file_name();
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

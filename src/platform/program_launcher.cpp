#include "platform/program_launcher.hpp"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "platform/os_error.hpp"

extern char** environ;

namespace tervalo {
namespace {

std::vector<std::string> candidate_names(std::string_view program) {
  if (program == "chrome") {
    return {"google-chrome", "google-chrome-stable", "chromium", "chromium-browser"};
  }
  if (program == "msedge") {
    return {"microsoft-edge", "microsoft-edge-stable", "chromium", "chromium-browser"};
  }
  if (program == "firefox") return {"firefox", "firefox-esr"};
  return {std::string(program)};
}

// The program runs in a session of its own with a clean signal state, standard input from
// /dev/null and none of this process's other descriptors.
class SpawnSetup {
 public:
  SpawnSetup() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1);
    posix_spawnattr_init(&attributes_);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes_, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes_, &signals);
    posix_spawnattr_setflags(&attributes_,
                             POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnSetup() {
    posix_spawnattr_destroy(&attributes_);
    posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  // 0 or the error number of the failed start.
  int spawn(const std::string& program, const std::filesystem::path& file, pid_t& pid) {
    std::string first = program;
    std::string second = file.string();
    char* argv[] = {first.data(), second.data(), nullptr};
    return posix_spawnp(&pid, program.c_str(), &actions_, &attributes_, argv, environ);
  }

 private:
  posix_spawn_file_actions_t actions_;
  posix_spawnattr_t attributes_;
};

// Nobody waits for the program, but its exit status must be collected or it stays a zombie for
// as long as this process lives.
void collect_exit_later(pid_t pid) {
  std::thread([pid] {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

}  // namespace

std::expected<void, std::string> launch_program(std::string_view program,
                                                const std::filesystem::path& file) {
  if (program.empty()) return std::unexpected(std::string("program path has no file name"));
  if (program.find('\0') != std::string_view::npos) return std::unexpected(os_error_text(EINVAL));
  const bool bare_name = program.find('/') == std::string_view::npos;
  SpawnSetup setup;
  for (const std::string& name : candidate_names(program)) {
    pid_t pid = 0;
    const int error = setup.spawn(name, file, pid);
    if (error == 0) {
      collect_exit_later(pid);
      return {};
    }
    if (!(bare_name && error == ENOENT)) return std::unexpected(os_error_text(error));
  }
  return std::unexpected(std::string("program not found"));
}

}  // namespace tervalo

/*
 * Spawns a peer program with its standard output on a pipe, reads the first line it writes as its
 * ready signal, then closes the pipe. The destructor sends SIGTERM and reaps the child. If the
 * line never comes, the constructor kills and reaps the child before rethrowing.
 */
#include "peers/peer_process.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

extern char** environ;

namespace tervalo::test {
namespace {

// Reads one byte at a time so nothing past the newline is consumed. Each byte waits up to 30 s,
// and a timeout or end of file throws with what was read so far.
std::string read_ready_line(int fd, std::string_view name) {
  std::string line;
  char c = 0;
  while (line.empty() || line.back() != '\n') {
    pollfd wait_for{fd, POLLIN, 0};
    if (poll(&wait_for, 1, 30000) <= 0 || read(fd, &c, 1) != 1) {
      throw std::runtime_error("the " + std::string(name) + " did not start: " + line);
    }
    line += c;
  }
  return line;
}

}  // namespace

PeerProcess::PeerProcess(std::vector<std::string> arguments, std::string_view name) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // posix_spawn does not search PATH, so argv[0] must be a full path.
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // Closing the parent's write end lets the read see end of file if the child exits without
  // writing.
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    pid_ = -1;
    throw std::runtime_error("cannot start the " + std::string(name));
  }
  try {
    ready_line_ = read_ready_line(pipe_fds[0], name);
  } catch (...) {
    close(pipe_fds[0]);
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    throw;
  }
  close(pipe_fds[0]);
}

PeerProcess::~PeerProcess() {
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

}  // namespace tervalo::test

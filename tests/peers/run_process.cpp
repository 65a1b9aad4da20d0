/*
 * Spawns a program found through PATH, with its standard output on a pipe and its standard input
 * optionally read from a file. It reads all output to end of file, then waits for the exit and
 * records the exit code.
 */
#include "peers/run_process.hpp"

#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tervalo::test {

ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input_file) {
  ProcessResult result;
  int output_pipe[2];
  // O_CLOEXEC keeps both pipe ends out of the child apart from the dup2 onto its standard output.
  if (pipe2(output_pipe, O_CLOEXEC) != 0) return result;

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output_pipe[1], STDOUT_FILENO);
  if (!input_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, input_file.c_str(), O_RDONLY, 0);
  }
  std::vector<char*> arguments;
  // const_cast because posix_spawnp takes char* const[]; the strings are only read.
  for (const auto& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  pid_t pid = 0;
  int spawned = posix_spawnp(&pid, arguments[0], &actions, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(output_pipe[1]);
  if (spawned != 0) {
    close(output_pipe[0]);
    return result;
  }

  char buffer[4096];
  ssize_t got = 0;
  while ((got = read(output_pipe[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, got);
  close(output_pipe[0]);

  int status = 0;
  pid_t waited = 0;
  // Retries a waitpid interrupted by a signal; a child ended by a signal leaves exit_code at -1.
  while ((waited = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (waited == pid && WIFEXITED(status)) result.exit_code = WEXITSTATUS(status);
  return result;
}

}  // namespace tervalo::test

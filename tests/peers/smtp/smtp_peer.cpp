#include "peers/smtp/smtp_peer.hpp"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

#include "json/json_parse.hpp"
#include "peers/test_certificates.hpp"
#include "tests/temp_dir.hpp"

extern char** environ;

namespace tervalo::test {
namespace {

// Reads the peer's ready line ("port=P"), waiting at most 30 s.
std::string read_ready_line(int fd) {
  std::string line;
  char c = 0;
  while (line.empty() || line.back() != '\n') {
    pollfd wait_for{fd, POLLIN, 0};
    if (poll(&wait_for, 1, 30000) <= 0 || read(fd, &c, 1) != 1) {
      throw std::runtime_error("the SMTP peer did not start: " + line);
    }
    line += c;
  }
  return line;
}

std::vector<std::string> strings_of(const json::Value* array) {
  std::vector<std::string> texts;
  if (array == nullptr || !array->is_array()) return texts;
  for (const auto& element : array->as_array()) texts.push_back(element.as_string());
  return texts;
}

}  // namespace

SmtpPeer::SmtpPeer(SmtpPeerOptions options) {
  std::string pattern = (std::filesystem::temp_directory_path() / "tervalo-smtp-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;

  std::vector<std::string> arguments = {
      "/usr/bin/python3", std::string(TERVALO_SOURCE_DIR) + "/tests/peers/smtp/smtp-peer.py",
      "--spool",          folder_.string(),
      "--user",           options.login_user.value_or(user()),
      "--password",       options.login_password.value_or(password())};
  if (options.offer_starttls) {
    const auto certificate = options.certificate.value_or(test_certificates().localhost);
    const auto key = options.key.value_or(test_certificates().localhost_key);
    arguments.insert(arguments.end(), {"--cert", certificate.string(), "--key", key.string()});
  }
  if (options.login_only) arguments.push_back("--login-only");
  if (options.lmtp) arguments.insert(arguments.end(), {"--lmtp", options.lmtp->string()});

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  if (spawned != 0) {
    close(pipe_fds[0]);
    throw std::runtime_error("cannot start the SMTP peer");
  }
  const std::string line = read_ready_line(pipe_fds[0]);
  close(pipe_fds[0]);
  if (!line.starts_with("port=")) throw std::runtime_error("unexpected ready line: " + line);
  port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
}

SmtpPeer::~SmtpPeer() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::optional<SpooledMessage> SmtpPeer::message(int number,
                                                std::chrono::milliseconds longest) const {
  const auto base = folder_ / std::to_string(number);
  const auto envelope_file = std::filesystem::path(base.string() + ".envelope");
  const auto deadline = std::chrono::steady_clock::now() + longest;
  while (!std::filesystem::exists(envelope_file)) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  auto envelope = json::parse(testing::read_file(envelope_file));
  if (!envelope || !envelope->is_object()) return std::nullopt;
  SpooledMessage message;
  message.content = testing::read_file(base.string() + ".eml");
  message.mail_from = envelope->find("mail_from")->as_string();
  message.mail_options = strings_of(envelope->find("mail_options"));
  message.rcpt_tos = strings_of(envelope->find("rcpt_tos"));
  return message;
}

int SmtpPeer::message_count() const {
  int count = 0;
  while (std::filesystem::exists(folder_ / (std::to_string(count + 1) + ".envelope"))) ++count;
  return count;
}

}  // namespace tervalo::test

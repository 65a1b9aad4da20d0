/*
 * Starts the Python SMTP peer on a fresh temp spool folder, passing it the login, an optional
 * STARTTLS certificate and an LMTP socket, and takes its port from the process's ready line.
 * Messages are read back from the numbered files N.envelope (JSON) and N.eml in that folder, and
 * each read polls until the envelope exists. The destructor stops the process before deleting the
 * folder.
 */
#include "peers/smtp/smtp_peer.hpp"

#include <stdlib.h>

#include <stdexcept>
#include <thread>

#include "json/json_parse.hpp"
#include "peers/test_certificates.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo::test {
namespace {

// A missing key or a non-array value gives an empty list instead of an error; each element is read
// as a string.
std::vector<std::string> strings_of(const json::Value* array) {
  std::vector<std::string> texts;
  if (array == nullptr || !array->is_array()) return texts;
  for (const auto& element : array->as_array()) texts.push_back(element.as_string());
  return texts;
}

}  // namespace

SmtpPeer::SmtpPeer(SmtpPeerOptions options) {
  // mkdtemp fills in the XXXXXX in place, so pattern then holds the new folder's path.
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

  // The ready line must read "port=N"; for example, "port=40123" sets port_ to 40123.
  process_.emplace(std::move(arguments), "SMTP peer");
  const std::string& line = process_->ready_line();
  if (!line.starts_with("port=")) throw std::runtime_error("unexpected ready line: " + line);
  port_ = static_cast<std::uint16_t>(std::stoi(line.substr(5)));
}

SmtpPeer::~SmtpPeer() {
  // The process is stopped before the spool folder is removed so that nothing writes into it
  // during removal; removal errors are ignored.
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::optional<SpooledMessage> SmtpPeer::message(int number,
                                                std::chrono::milliseconds longest) const {
  const auto base = folder_ / std::to_string(number);
  const auto envelope_file = std::filesystem::path(base.string() + ".envelope");
  const auto deadline = std::chrono::steady_clock::now() + longest;
  // Polls every 20 ms for the envelope file, so the .eml is read only once the envelope exists.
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

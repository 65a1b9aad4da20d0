#include "sync_floor_client.hpp"

#include "raw_session.hpp"

#include <vector>

namespace tervalo::bench {
namespace {

// What the sync pass asks for each new message.
constexpr const char* kSummaryItems =
    "(UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])";

// The lines of an answer that start with `prefix`, without it and without their line ends.
std::vector<std::string> lines_after(const std::string& answer, const std::string& prefix) {
  std::vector<std::string> found;
  for (std::size_t at = answer.find(prefix); at != std::string::npos;
       at = answer.find(prefix, at + 1)) {
    if (at != 0 && answer[at - 1] != '\n') continue;
    const auto end = answer.find("\r\n", at);
    found.push_back(answer.substr(at + prefix.size(), end - at - prefix.size()));
  }
  return found;
}

// The mailbox name at the end of a LIST line: an atom or a quoted string without escapes, as
// the benchmark's plain names are.
std::string listed_name(const std::string& line) {
  if (line.ends_with('"')) {
    const auto open = line.rfind('"', line.size() - 2);
    return line.substr(open + 1, line.size() - open - 2);
  }
  return line.substr(line.rfind(' ') + 1);
}

}  // namespace

std::size_t run_sync_floor(const FloorTarget& target) {
  RawSession session(target.host, target.port);
  session.command("LOGIN " + quoted(target.user) + " " + quoted(target.password));
  session.command("LIST \"\" *", true);
  std::vector<std::string> mailboxes;
  for (const std::string& line : lines_after(session.kept(), "* LIST ")) {
    mailboxes.push_back(listed_name(line));
  }
  for (const std::string& mailbox : mailboxes) {
    session.command("SELECT " + quoted(mailbox));
    session.command(std::string("UID FETCH 1:* ") + kSummaryItems);
    session.command("UID SEARCH ALL");
  }
  session.command("LOGOUT");
  return session.bytes();
}

}  // namespace tervalo::bench

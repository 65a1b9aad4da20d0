/*
 * Runs one bare IMAP session of login, select, the given commands in order and logout, and returns
 * the total bytes the server sent.
 */
#include "floor_client.hpp"

#include "raw_session.hpp"

namespace tervalo::bench {

std::size_t run_floor_session(const FloorTarget& target, const std::vector<std::string>& commands) {
  RawSession session(target.host, target.port);
  session.command("LOGIN " + quoted(target.user) + " " + quoted(target.password));
  session.command("SELECT " + quoted(target.mailbox));
  for (const std::string& command : commands) session.command(command);
  session.command("LOGOUT");
  return session.bytes();
}

}  // namespace tervalo::bench

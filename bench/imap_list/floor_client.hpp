#pragma once
// The protocol floor: the least a client can do for a listing's commands. It logs in, selects
// the mailbox, sends each command and reads the answer's bytes up to the tagged completion
// without parsing anything, then logs out.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace tervalo::bench {

struct FloorTarget {
  std::string host;  // also the name the certificate is checked against
  std::uint16_t port = 0;
  std::string user;
  std::string password;
  std::string mailbox;
};

// Runs one session over verified TLS; answers the number of bytes the server sent. Throws on
// any failure or a completion other than OK.
std::size_t run_floor_session(const FloorTarget& target, const std::vector<std::string>& commands);

}  // namespace tervalo::bench

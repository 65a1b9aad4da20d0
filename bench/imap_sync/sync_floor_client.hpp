#pragma once
// The protocol floor of a sync pass: the same commands as the pass, from a client that does
// nothing but send them and read the answers' bytes up to each tagged completion. It reads just
// enough to build the next command: the mailbox names of LIST.
#include <cstddef>
#include <cstdint>
#include <string>

namespace tervalo::bench {

struct FloorTarget {
  std::string host;  // also the name the certificate is checked against
  std::uint16_t port = 0;
  std::string user;
  std::string password;
};

// One pass that fetches every message of every mailbox as new; answers the number of bytes
// read.
std::size_t run_sync_floor(const FloorTarget& target);

}  // namespace tervalo::bench

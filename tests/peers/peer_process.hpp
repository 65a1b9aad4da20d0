#pragma once
// A peer program that runs beside a test: it announces that it listens with one line on its
// standard output, and it is ended when the object goes.
#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace tervalo::test {

class PeerProcess {
 public:
  // Starts `arguments` (the first one a full path, no shell) and waits at most 30 s for its
  // ready line; throws with `name` in the text when it does not come.
  PeerProcess(std::vector<std::string> arguments, std::string_view name);
  ~PeerProcess();
  PeerProcess(const PeerProcess&) = delete;
  PeerProcess& operator=(const PeerProcess&) = delete;

  // The first line the peer wrote, with its line end.
  const std::string& ready_line() const { return ready_line_; }

 private:
  pid_t pid_ = -1;
  std::string ready_line_;
};

}  // namespace tervalo::test

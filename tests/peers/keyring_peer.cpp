/*
 * Starts the keyring peer script once per process from a function-local static and points
 * DBUS_SESSION_BUS_ADDRESS at the bus address it prints. Failures are kept as text rather than
 * thrown, so a test can report them. The destructor runs at process exit, stops the script and
 * removes its temp dir.
 */
#include "peers/keyring_peer.hpp"

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <unistd.h>

#include "peers/run_process.hpp"

namespace tervalo::test {
namespace {

std::filesystem::path peer_script() {
  return std::filesystem::path(TERVALO_SOURCE_DIR) / "tests/peers/keyring/keyring-peer.sh";
}

// Returns the text after "key=" on the first line that starts with it, or an empty string when no
// line does.
std::string value_of(const std::string& lines, const std::string& key) {
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
  }
  return {};
}

}  // namespace

KeyringPeer& KeyringPeer::shared() {
  static KeyringPeer peer;
  return peer;
}

KeyringPeer::KeyringPeer() {
  char pattern[] = "/tmp/tervalo-keyring-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    start_failure_ = "cannot make a temp dir";
    return;
  }
  directory_ = pattern;
  const auto started =
      run_process({"bash", peer_script().string(), "start", directory_, std::to_string(getpid())});
  bus_address_ = value_of(started.output, "address");
  // An empty address counts as failure even on exit 0; clearing it keeps bus_address() empty
  // whenever start_failure() is set.
  if (started.exit_code != 0 || bus_address_.empty()) {
    start_failure_ = "keyring peer did not start: " + started.output;
    bus_address_.clear();
    return;
  }
  setenv("DBUS_SESSION_BUS_ADDRESS", bus_address_.c_str(), 1);
}

KeyringPeer::~KeyringPeer() {
  // A failed mkdtemp leaves directory_ empty, so nothing is stopped or removed.
  if (directory_.empty()) return;
  run_process({"bash", peer_script().string(), "stop", directory_});
  std::error_code ignored;
  std::filesystem::remove_all(directory_, ignored);
}

}  // namespace tervalo::test

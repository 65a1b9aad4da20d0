#pragma once
// A private Secret Service (D-Bus session bus + unlocked gnome-keyring) for tests that store
// secrets for real. One peer serves the whole test process: the first use starts it and points
// DBUS_SESSION_BUS_ADDRESS at it, before libsecret connects; it stops when the process ends.
// ctest runs every test in a process of its own, so parallel tests never share a keyring.
#include <string>

namespace tervalo::test {

class KeyringPeer {
 public:
  // Starts the peer on first use; a test that needs secrets calls it in SetUp.
  static KeyringPeer& shared();
  ~KeyringPeer();
  KeyringPeer(const KeyringPeer&) = delete;
  KeyringPeer& operator=(const KeyringPeer&) = delete;

  // Empty when the peer could not start; start_failure() then says why.
  const std::string& bus_address() const { return bus_address_; }
  const std::string& start_failure() const { return start_failure_; }

 private:
  KeyringPeer();
  std::string directory_;
  std::string bus_address_;
  std::string start_failure_;
};

}  // namespace tervalo::test

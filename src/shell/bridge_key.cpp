/*
 * Makes the bridge key from kernel randomness and compares offered keys against it.
 */
#include "shell/bridge_key.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>
#include <cstring>

namespace tervalo::shell {

std::expected<std::string, std::string> make_bridge_key() {
  std::array<unsigned char, 32> random{};
  std::size_t filled = 0;
  while (filled < random.size()) {
    // getrandom may return fewer bytes than asked or be interrupted, so the loop runs until all 32
    // bytes are filled.
    const ssize_t got = getrandom(random.data() + filled, random.size() - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(std::string("no random bytes for the bridge key: ") +
                             std::strerror(errno));
    }
    filled += static_cast<std::size_t>(got);
  }
  static constexpr char kHex[] = "0123456789abcdef";
  std::string key;
  for (unsigned char byte : random) {
    // The high nibble comes first: byte 0xA7 gives 'a' then '7'.
    key.push_back(kHex[byte >> 4]);
    key.push_back(kHex[byte & 0x0F]);
  }
  return key;
}

bool bridge_key_matches(std::string_view expected, std::string_view offered) {
  // Only a length mismatch ends the check early; an empty expected key never matches, not even an
  // empty offer.
  if (expected.size() != offered.size() || expected.empty()) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    difference |= static_cast<unsigned char>(expected[i] ^ offered[i]);
  }
  return difference == 0;
}

}  // namespace tervalo::shell

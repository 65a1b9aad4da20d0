/*
 * Checks whether the server's capability names include a given one, comparing them character by
 * character with letter case ignored.
 */
#include "net/imap/imap_results.hpp"

#include <algorithm>
#include <cctype>

namespace tervalo::imap {

bool Capabilities::has(std::string_view capability) const {
  return std::ranges::any_of(names, [&](const std::string& name) {
    return std::ranges::equal(name, capability, [](unsigned char a, unsigned char b) {
      return std::toupper(a) == std::toupper(b);
    });
  });
}

}  // namespace tervalo::imap

#pragma once
// The per-run key that only the application page's own bridge object knows. A frame or page
// that was not given the key cannot make a call, whatever it posts to the message handler.
#include <expected>
#include <string>
#include <string_view>

namespace tervalo::shell {

// 32 random bytes from the kernel, as 64 lower-case hex digits.
std::expected<std::string, std::string> make_bridge_key();

// Compares in time that does not depend on where the texts differ.
bool bridge_key_matches(std::string_view expected, std::string_view offered);

}  // namespace tervalo::shell

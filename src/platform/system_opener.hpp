#pragma once
// Opening a file or an address with the desktop's default program for its type or scheme.
#include <expected>
#include <string>
#include <string_view>

namespace tervalo {

// The target is an absolute file path or a URL; it reaches the handler as one argument, with no
// shell in between. Returns once the handler has been started. A file that would run as a
// program (a script, a desktop entry, a binary) is refused. Failures begin "open failed: ".
std::expected<void, std::string> open_with_system(std::string_view target);

}  // namespace tervalo

#pragma once
// Opening an address with the program the desktop has chosen for its kind.
#include <expected>
#include <string>
#include <string_view>

namespace tervalo::shell {

std::expected<void, std::string> open_with_default_handler(std::string_view url);

// The kinds of address the window hands to the desktop instead of loading them itself.
bool is_external_link(std::string_view url);

}  // namespace tervalo::shell

#pragma once
// ASCII-only case handling for protocol tokens (header names, charset labels, schemes), which
// compare without regard to case whatever the locale.
#include <string>
#include <string_view>

namespace tervalo {

constexpr char ascii_lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string ascii_lowercase(std::string_view text);
bool equals_ignoring_ascii_case(std::string_view a, std::string_view b);
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix);

}  // namespace tervalo

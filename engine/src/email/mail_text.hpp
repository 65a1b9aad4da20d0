#pragma once
// Small text operations the mail operations share. "White space" is Unicode's: the ASCII
// blanks and line ends and the wide and non-breaking spaces that pasted names and subjects
// carry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::engine {

std::string_view trim_white_space(std::string_view text);
std::string_view trim_start_white_space(std::string_view text);

// Removes every c at both ends (a run of them, not just one).
std::string_view trim_character(std::string_view text, char c);

bool is_ascii_white_space(char c);

// Whether text starts with prefix, ASCII letters compared without case; prefix is lower case.
bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view lower_prefix);

std::string ascii_lower_case(std::string_view text);

// The pieces between every occurrence of separator (n separators give n + 1 pieces).
std::vector<std::string_view> split_at(std::string_view text, char separator);

// Decimal digits only, one leading "+" allowed; nullopt for anything else or beyond 64 bits.
std::optional<std::uint64_t> parse_unsigned_decimal(std::string_view text);

}  // namespace tervalo::engine

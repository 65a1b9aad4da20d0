#pragma once
// The numbers the page names messages and parts by. They reach IMAP command lines only once
// they are known to be plain numbers, so page input can never change a command's shape.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tervalo {

// One or more decimal digits with a value of at most 4294967295 (leading zeros allowed).
std::optional<std::uint32_t> parse_uid(std::string_view text);

// A part number: an optional "+", then one or more decimal digits, below 2^64.
std::optional<std::uint64_t> parse_part_number(std::string_view text);

// The error for a UID text that is not a plain number.
std::string invalid_uid_text(std::string_view uid);

}  // namespace tervalo

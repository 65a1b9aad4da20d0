#pragma once
// Reading numbers from text the way the server's answers write them. Both readers accept
// a text only when all of it is the number (no blanks, no trailing characters).
#include <cstdint>
#include <optional>
#include <string_view>

namespace tervalo::engine {

// An optional "+" or "-", then decimal digits only; nullopt on anything else or overflow.
std::optional<std::int64_t> parse_int64(std::string_view text);
// The same within 32 bits.
std::optional<std::int32_t> parse_int32(std::string_view text);

// A decimal floating-point number with optional sign, fraction and exponent (no hexadecimal
// forms, no "inf" or "nan"); nullopt otherwise.
std::optional<double> parse_decimal_double(std::string_view text);

}  // namespace tervalo::engine

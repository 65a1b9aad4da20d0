#pragma once
// Compact JSON text: no white space between tokens, object keys in the map's (byte) order.
//
// Strings: the quotation mark and the backslash are escaped with a backslash, characters below
// U+0020 are written as \b \t \n \f \r or \u00XX (lower-case hex); everything else, non-ASCII
// and the solidus included, stands as the bytes it is (the writer does not check UTF-8).
// Integers: decimal. Doubles: the shortest text that reads back to the same double, always with a
// fraction or an exponent: 1.0 -> "1.0", 0.1 -> "0.1", 1e300 -> "1e300", 1.5e-7 -> "1.5e-7",
// -0.0 -> "-0.0". JSON cannot hold NaN or infinities: they are written as null.
//
// The append_* helpers serve the record writers that write text forms with a fixed key order.
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_value.hpp"

namespace tervalo::json {

// The whole value as compact JSON text.
std::string write(const Value& value);
// Appends the compact JSON text of value to out.
void write_to(std::string& out, const Value& value);

// Appends text as a JSON string literal, quotation marks included.
void append_string_literal(std::string& out, std::string_view text);
void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);
// JSON number text as described above; null for NaN and infinities.
void append_double(std::string& out, double value);

// The display form of a double used by the writer and by describe(): shortest round trip,
// positional for 1e-5 <= |v| < 1e16 ("100000.0", "0.0001"), otherwise with an exponent ("1e16",
// "1.5e-7"); non-finite values give "NaN", "inf" and "-inf".
std::string format_double(double value);

}  // namespace tervalo::json

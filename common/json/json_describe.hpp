#pragma once
// The mismatch descriptions that record readers and the command bridge answer with, worded as
// serde does, so that "invalid args `limit` for command `imap_list_messages`: " is followed by
// e.g. "invalid value: integer `-1`, expected u32".
//
// A value found is named: "null"; "boolean `true`"; "integer `5`" / "integer `-3`"; "floating
// point `1.5`" (the number as format_double() writes it, so 1.0 gives "floating point `1.0`");
// "string \"abc\"" (the text between quotation marks; a quotation mark, a backslash and control
// characters in it are escaped as \" \\ \t \r \n \0 and \u{1b}); "sequence"; "map".
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo::json {

std::string describe(const Value& value);
std::string describe(const Number& number);
std::string describe_bool(bool value);
std::string describe_integer(std::int64_t value);
std::string describe_unsigned(std::uint64_t value);
std::string describe_float(double value);
std::string describe_string(std::string_view text);

// "invalid type: {found}, expected {expected}"
std::string invalid_type(std::string_view found, std::string_view expected);
// "invalid value: {found}, expected {expected}"
std::string invalid_value(std::string_view found, std::string_view expected);
// "invalid length {length}, expected {expected}"
std::string invalid_length(std::size_t length, std::string_view expected);
// "missing field `{name}`"
std::string missing_field(std::string_view name);
// "duplicate field `{name}`"
std::string duplicate_field(std::string_view name);

// Argument converters of the command bridge. Their errors carry no position.
// A JSON string; otherwise "invalid type: integer `5`, expected a string".
Result<std::string> to_string_arg(const Value& value);
// An array of strings; otherwise "invalid type: map, expected a sequence", or for the first
// element that is no string "invalid type: integer `1`, expected a string".
Result<std::vector<std::string>> to_string_list(const Value& value);
// An integer from 0 to 4294967295. Another integer: "invalid value: integer `-1`, expected u32";
// anything else: "invalid type: floating point `1.5`, expected u32".
Result<std::uint32_t> to_u32(const Value& value);
// An integer from 0 to 18446744073709551615, with the same messages naming "u64".
Result<std::uint64_t> to_u64(const Value& value);

}  // namespace tervalo::json

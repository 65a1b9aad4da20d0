#pragma once
// Whole-document parsing into a Value, by the reader's rules (json_reader.hpp): strict RFC 8259,
// integers and floating numbers kept apart, at most 127 nested arrays/objects, nothing but white
// space after the value ("trailing characters"), and duplicate keys in one object refused with
// "duplicate key `{key}`". Error texts end with " at line {L} column {C}".
#include <string_view>

#include "json/json_reader.hpp"
#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo::json {

Result<Value> parse(std::string_view text);

// Reads the next value of a reader into a Value (the same rules, without the end-of-text check),
// for records that hold a member of any JSON shape.
Result<Value> read_value(Reader& reader);

}  // namespace tervalo::json

#pragma once
// The protocol request names behind the numeric opcodes the server's task messages carry.
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo::engine {

// The request name as plain text; the empty text for an opcode without one.
std::string resolveCmd(std::uint32_t opcode);
// JSON array of the names of the opcodes, in order; "[]" when opcodes_json is not an array of
// integers from 0 to 2^32-1.
std::string resolveCmds(std::string_view opcodes_json);

}  // namespace tervalo::engine

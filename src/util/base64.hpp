#pragma once
// Base64 as it crosses the command bridge: the standard alphabet with "=" padding and no line
// breaks. The decoder is strict (canonical padding, zero trailing bits, nothing outside the
// alphabet), so one text always stands for exactly one byte sequence.
#include <expected>
#include <string>
#include <string_view>

namespace tervalo {

// Bytes travel in std::string; any byte value is allowed.
std::string base64_encode(std::string_view bytes);

// The decoded bytes, or the first fault found, checked in this order: a character outside the
// alphabet or a misplaced "=" ("Invalid symbol B, offset N."), a lone symbol after the last group
// of four ("Invalid input length: N"), padding that is missing, superfluous or not canonical
// ("Invalid padding"), trailing bits of the last symbol that are not zero ("Invalid last symbol B,
// offset N.").
std::expected<std::string, std::string> base64_decode(std::string_view text);

}  // namespace tervalo

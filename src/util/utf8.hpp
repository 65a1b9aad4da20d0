#pragma once
// UTF-8 checks and conversions for text that comes from outside: files, HTTP bodies, paths.
#include <string>
#include <string_view>

namespace tervalo {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool is_valid_utf8(std::string_view bytes);

void append_utf8(std::string& out, char32_t code_point);

// The scalar values of the bytes, each ill-formed sequence replaced by U+FFFD the way browsers
// do it (one replacement per maximal ill-formed subpart).
std::u32string decode_utf8_lossy(std::string_view bytes);

// The same, written back as UTF-8: valid input comes out unchanged.
std::string to_valid_utf8(std::string_view bytes);

}  // namespace tervalo

#pragma once
// Version-4 UUIDs from the kernel's random source.
#include <expected>
#include <string>
#include <string_view>

namespace tervalo {

// 36 characters, lower-case hexadecimal with hyphens; the version and variant bits of RFC 4122
// set. Fails only when the kernel's random source does.
std::expected<std::string, std::string> new_uuid_v4();

// Whether text is exactly such a UUID (lower case, hyphens in place).
bool is_uuid_v4_text(std::string_view text);

}  // namespace tervalo

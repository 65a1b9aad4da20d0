#pragma once
// Turning a response body into text the way browsers do: the charset parameter of the
// Content-Type names a WHATWG encoding (UTF-8 when absent or unknown), a byte-order mark
// overrides it, and malformed input becomes U+FFFD. Decoding never fails.
#include <optional>
#include <string>
#include <string_view>

#include "net/http/whatwg_encoding.hpp"

namespace tervalo::http {

// The charset parameter's value (unquoted), or nullopt when the value holds anything but visible
// ASCII and tabs, does not parse as a media type, or has no charset.
std::optional<std::string> charset_of_content_type(std::string_view content_type);

// The body as UTF-8 text.
std::string decode_response_text(const std::optional<std::string>& content_type,
                                 std::string_view body);

// The bytes in the given encoding as UTF-8 text, after the byte-order-mark check.
std::string decode_text(std::string_view bytes, const TextEncoding& encoding);

}  // namespace tervalo::http

#pragma once
// The bytes of an outgoing attachment from the Base64 text the page sends. Pages produce
// Base64 in different dialects, so four strict ones are tried in turn: the standard alphabet
// with and without padding, then the URL-safe alphabet with and without padding.
#include <expected>
#include <string>
#include <string_view>

namespace tervalo {

// The bytes, or the reason the last dialect (URL-safe, unpadded) gave.
std::expected<std::string, std::string> decode_attachment_data(std::string_view text);

}  // namespace tervalo

#pragma once
// Header texts as people read them: RFC 2047 encoded words decoded, addresses written out.
#include <optional>
#include <string>
#include <string_view>

namespace tervalo {

// Decodes the encoded words of a subject or display name to UTF-8 (B and Q encodings, any
// charset GMime knows, adjacent words joined). Text without "=?" comes back unchanged.
std::string decode_mime_words(std::string_view text);

// "Name <address>" when there is a display name (even an empty one), else the bare address.
std::string format_mailbox_address(const std::optional<std::string>& name,
                                   const std::optional<std::string>& address);

}  // namespace tervalo

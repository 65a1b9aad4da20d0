#pragma once
// The grammar of one complete server response (RFC 3501 section 9, read leniently where servers
// are known to differ: extra blanks, address lists with or without blanks between entries,
// unknown FETCH items and unknown untagged responses).
#include <expected>
#include <string>
#include <string_view>

#include "net/imap/imap_response.hpp"

namespace tervalo::imap {

// Parses one response: the bytes from its first character up to and including the final CRLF,
// with every literal's bytes in place after its "{n}" CRLF. The error is the parser's message.
std::expected<Response, std::string> parse_response(std::string_view response);

}  // namespace tervalo::imap

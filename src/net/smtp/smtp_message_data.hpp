#pragma once
// The message as it goes after DATA (RFC 5321 section 4.5.2): every line that begins with "."
// gets a second one, every line ends with CRLF, and "." alone on a line ends the data.
#include <string>
#include <string_view>

namespace tervalo::smtp {

std::string encode_message_data(std::string_view message);

// Whether the message holds bytes outside ASCII, which only an 8BITMIME server takes.
bool has_8bit_bytes(std::string_view message);

}  // namespace tervalo::smtp

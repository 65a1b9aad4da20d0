#pragma once
// File names of attachments are written into MIME headers, where a line break inside the
// quotes ends the header and lets the name write headers and a body of its own. Control
// characters (0x00 to 0x1F and 0x7F) therefore never stand in a name: a received message's
// names are cleaned of them, and an outgoing attachment that carries one is refused.
#include <expected>
#include <string>
#include <string_view>

namespace tervalo {

// The name with every control character replaced by "_".
std::string without_control_characters(std::string_view name);

// Nothing when the name can be sent, else the reason it cannot: "Invalid attachment name: "
// followed by the name in quotes, its control characters written as escapes ("\r", "\n", "\t",
// "\x01"), and what is wrong with it.
std::expected<void, std::string> check_outgoing_attachment_name(std::string_view name);

}  // namespace tervalo

/*
 * Received attachment names are cleaned of control bytes, and outgoing ones are refused when they
 * carry any. Both use one test for what a control byte is. A refused name is quoted back in the
 * error text, with every control byte written as an escape, so that the message stays on one line.
 */
#include "bridge/imap_adapter/mime/attachment_names.hpp"

#include <algorithm>

namespace tervalo {
namespace {

// The cast makes bytes 0x80 and above, which are negative as a signed char, compare as large
// values, so UTF-8 sequences are not counted as control characters.
bool is_control_character(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

// The name on one line, so that the error text shows which attachment it is and what is in it.
std::string escaped(std::string_view name) {
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  for (char c : name) {
    switch (c) {
      case '\r':
        text += "\\r";
        break;
      case '\n':
        text += "\\n";
        break;
      case '\t':
        text += "\\t";
        break;
      default:
        if (is_control_character(c)) {
          const auto byte = static_cast<unsigned char>(c);
          text += "\\x";
          // The high nibble is written first, then the low one: byte 0x1B becomes "\x1b".
          text += kHex[byte >> 4];
          text += kHex[byte & 0x0F];
        } else {
          text += c;
        }
    }
  }
  return text;
}

}  // namespace

std::string without_control_characters(std::string_view name) {
  std::string cleaned(name);
  std::replace_if(cleaned.begin(), cleaned.end(), is_control_character, '_');
  return cleaned;
}

std::expected<void, std::string> check_outgoing_attachment_name(std::string_view name) {
  if (std::none_of(name.begin(), name.end(), is_control_character)) return {};
  return std::unexpected("Invalid attachment name: \"" + escaped(name) +
                         "\" contains a line break or another control character");
}

}  // namespace tervalo

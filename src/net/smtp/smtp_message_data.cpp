#include "net/smtp/smtp_message_data.hpp"

#include <algorithm>

namespace tervalo::smtp {

std::string encode_message_data(std::string_view message) {
  std::string data;
  data.reserve(message.size() + message.size() / 64 + 5);
  bool line_start = true;
  for (std::size_t i = 0; i < message.size(); ++i) {
    const char c = message[i];
    if (line_start && c == '.') data += '.';
    line_start = false;
    if (c == '\n') {
      // A bare LF would end the line for some servers and not for others: make it CRLF.
      if (data.empty() || data.back() != '\r') data += '\r';
      data += '\n';
      line_start = true;
    } else if (c == '\r' && (i + 1 == message.size() || message[i + 1] != '\n')) {
      data += "\r\n";  // a bare CR likewise
      line_start = true;
    } else {
      data += c;
    }
  }
  if (!line_start) data += "\r\n";
  data += ".\r\n";
  return data;
}

bool has_8bit_bytes(std::string_view message) {
  return std::any_of(message.begin(), message.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

}  // namespace tervalo::smtp

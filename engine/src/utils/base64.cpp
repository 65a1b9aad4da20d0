/*
 * Decodes base64 with a running group. Each accepted character adds six bits, every fourth
 * character writes three bytes, and a short last group writes only the bytes its bits cover.
 */
#include "utils/base64.hpp"

#include <cstdint>

namespace tervalo::engine {

namespace {

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> decode_base64_lenient(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t group = 0;
  int filled = 0;
  for (char c : text) {
    // Because "=" is skipped anywhere, padding in the middle is passed over instead of ending the
    // data.
    if (c == '\n' || c == '\r' || c == ' ' || c == '=') continue;
    const int value = sextet(c);
    if (value < 0) return std::nullopt;
    group = (group << 6) | static_cast<std::uint32_t>(value);
    if (++filled == 4) {
      out += static_cast<char>(group >> 16);
      out += static_cast<char>(group >> 8);
      out += static_cast<char>(group);
      group = 0;
      filled = 0;
    }
  }
  // Three characters hold 18 bits, which is two bytes plus two spare bits, hence the shifts by 10
  // and 2. Two characters hold 12 bits, one byte after a shift by 4. One character's 6 bits make
  // no byte.
  if (filled == 3) {
    out += static_cast<char>(group >> 10);
    out += static_cast<char>(group >> 2);
  } else if (filled == 2) {
    out += static_cast<char>(group >> 4);
  }
  return out;
}

}  // namespace tervalo::engine

/*
 * Decodes UTF-8 byte by byte into scalar values, replacing each maximal ill-formed part with
 * U+FFFD, and encodes values back into UTF-8. to_valid_utf8 chains the two steps, and
 * is_valid_utf8 compares that function's output with its input.
 */
#include "util/utf8.hpp"

#include <algorithm>
#include <cstdint>

namespace tervalo {

std::u32string decode_utf8_lossy(std::string_view bytes) {
  std::u32string out;
  out.reserve(bytes.size());
  char32_t code_point = 0;
  int bytes_needed = 0;
  int bytes_seen = 0;
  // lower and upper bound the next continuation byte. Only the second byte after E0, ED, F0 or F4
  // is narrowed, and both bounds reset once it is accepted.
  std::uint8_t lower = 0x80;
  std::uint8_t upper = 0xBF;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(bytes[i]);
    if (bytes_needed == 0) {
      if (byte <= 0x7F) {
        out += static_cast<char32_t>(byte);
      } else if (byte >= 0xC2 && byte <= 0xDF) {
        bytes_needed = 1;
        code_point = byte & 0x1F;
      } else if (byte >= 0xE0 && byte <= 0xEF) {
        if (byte == 0xE0) lower = 0xA0;  // no overlong three-byte forms
        if (byte == 0xED) upper = 0x9F;  // no surrogates
        bytes_needed = 2;
        code_point = byte & 0x0F;
      } else if (byte >= 0xF0 && byte <= 0xF4) {
        if (byte == 0xF0) lower = 0x90;  // no overlong four-byte forms
        if (byte == 0xF4) upper = 0x8F;  // nothing past U+10FFFF
        bytes_needed = 3;
        code_point = byte & 0x07;
      } else {
        // Lone continuation bytes, C0, C1 and F5 to FF each become one replacement of their own.
        out += kReplacementCharacter;
      }
      continue;
    }
    if (byte < lower || byte > upper) {
      // The sequence broke off: replace what was seen and read this byte afresh.
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
      lower = 0x80;
      upper = 0xBF;
      out += kReplacementCharacter;
      // Stepping i back makes the loop read this byte again as a possible lead byte: E2 82 'x'
      // gives one U+FFFD and then 'x'.
      --i;
      continue;
    }
    lower = 0x80;
    upper = 0xBF;
    code_point = code_point << 6 | (byte & 0x3F);
    if (++bytes_seen == bytes_needed) {
      out += code_point;
      code_point = 0;
      bytes_needed = 0;
      bytes_seen = 0;
    }
  }
  // A sequence cut off by the end of the input counts as one replacement.
  if (bytes_needed != 0) out += kReplacementCharacter;
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  // Well-formed input is the only input that the repair leaves as it was.
  return to_valid_utf8(bytes) == bytes;
}

void append_utf8(std::string& out, char32_t code_point) {
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    // For U+00E4: 0xE4 >> 6 is 3, giving C3, and 0xE4 & 0x3F is 0x24, giving A4.
    out += static_cast<char>(0xC0 | code_point >> 6);
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | code_point >> 12);
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | code_point >> 18);
    out += static_cast<char>(0x80 | (code_point >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (code_point >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::string to_valid_utf8(std::string_view bytes) {
  // Protocol text is mostly ASCII, which is valid as it stands.
  const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                 [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
  if (ascii) return std::string(bytes);
  std::string out;
  out.reserve(bytes.size());
  // Each replacement is written as EF BF BD, so the output can be longer than the input.
  for (char32_t code_point : decode_utf8_lossy(bytes)) append_utf8(out, code_point);
  return out;
}

}  // namespace tervalo

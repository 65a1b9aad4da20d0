/*
 * Decodes and encodes UTF-8. sequence_length checks a single sequence, and
 * Utf8Reader::next_sequence, is_valid_utf8 and utf8_to_utf16 all use it, so they accept the same
 * forms. The reader turns a rejected sequence into U+FFFD and moves on one byte, while the other
 * two reject the whole text. count_characters and prefix_of_whole_characters walk the text with
 * the reader.
 */
#include "utils/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace tervalo::engine {

namespace {

constexpr char32_t replacement_character = 0xFFFD;

bool is_continuation(unsigned char byte) {
  return (byte & 0xC0) == 0x80;
}

// Length of the well-formed sequence at the start of text (RFC 3629: no overlong forms, no
// surrogates, nothing above U+10FFFF), or 0 when it is not one.
std::size_t sequence_length(std::string_view text, char32_t& decoded) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    decoded = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // The lead's high bits give the length and its low bits the first value bits. minimum is the
  // smallest value needing that length, so an overlong form such as C0 80 for U+0000 fails at the
  // range check.
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, minimum = 0x10000;
  } else {
    // A continuation byte (80-BF) or F8-FF cannot start a sequence.
    return 0;
  }
  // A sequence cut off by the end of the text is rejected before any byte past the end is read.
  if (text.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(byte(i))) return 0;
    value = (value << 6) | (byte(i) & 0x3F);
  }
  // D800-DFFF are the UTF-16 surrogates, which no UTF-8 sequence may encode.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  decoded = value;
  return length;
}

}  // namespace

char32_t Utf8Reader::next_sequence() {
  char32_t decoded = 0;
  const std::size_t length = sequence_length(text_.substr(position_), decoded);
  if (length == 0) {
    // It skips one byte only, so a character after a stray lead byte is still read: E2 41 gives
    // U+FFFD, then "A".
    ++position_;
    return replacement_character;
  }
  position_ += length;
  return decoded;
}

// Expects a value no higher than U+10FFFF. The lead byte takes the top bits and each continuation
// byte six more, so U+00E9 gives C3 A9.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_valid_utf8(std::string_view text) {
  std::size_t position = 0;
  char32_t decoded = 0;
  while (position < text.size()) {
    const std::size_t length = sequence_length(text.substr(position), decoded);
    if (length == 0) return false;
    position += length;
  }
  return true;
}

std::optional<std::size_t> utf8_to_utf16(std::string_view text, char16_t* units) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < text.size();) {
    // Most of a long text is ASCII: eight bytes of it at a time become eight units.
    if (std::uint64_t word = 0; i + sizeof word <= text.size()) {
      // memcpy copies the bytes into the word, so the text needs no alignment. A word with no top
      // bit set in any byte is eight ASCII characters.
      std::memcpy(&word, text.data() + i, sizeof word);
      if ((word & 0x8080808080808080u) == 0) {
        for (std::size_t k = 0; k < sizeof word; ++k)
          units[count + k] = static_cast<unsigned char>(text[i + k]);
        count += sizeof word;
        i += sizeof word;
        continue;
      }
    }
    char32_t decoded = 0;
    const std::size_t length = sequence_length(text.substr(i), decoded);
    if (length == 0) return std::nullopt;
    i += length;
    if (decoded < 0x10000) {
      units[count++] = static_cast<char16_t>(decoded);
    } else {
      // Above U+FFFF a character becomes a surrogate pair: U+1F600 gives D83D DE00.
      units[count++] = static_cast<char16_t>(0xD800 + ((decoded - 0x10000) >> 10));
      units[count++] = static_cast<char16_t>(0xDC00 + ((decoded - 0x10000) & 0x3FF));
    }
  }
  // count never exceeds text.size(), because every sequence has at least as many bytes as it gives
  // units.
  return count;
}

std::size_t count_characters(std::string_view text) {
  std::size_t count = 0;
  // Each stray byte counts as one character, since the reader gives one U+FFFD for it.
  for (Utf8Reader reader(text); !reader.done(); reader.next()) ++count;
  return count;
}

std::string_view prefix_of_whole_characters(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = 0;
  for (Utf8Reader reader(text); !reader.done();) {
    reader.next();
    // A character that would end past max_bytes stops the walk: "aé" (61 C3 A9) with max_bytes 2
    // gives "a".
    if (reader.position() > max_bytes) break;
    end = reader.position();
  }
  return text.substr(0, end);
}

}  // namespace tervalo::engine

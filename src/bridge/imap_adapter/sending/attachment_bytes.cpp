/*
 * Decodes attachment Base64 by trying four dialects against one strict decoder, base64_decode.
 * decode_dialect validates the symbols of one alphabet and padding rule, rewrites URL-safe symbols
 * to standard ones and pads unpadded text. decode_attachment_data walks the dialects until one
 * succeeds.
 */
#include "bridge/imap_adapter/sending/attachment_bytes.hpp"

#include <array>

#include "util/base64.hpp"

namespace tervalo {
namespace {

enum class Alphabet { standard, url_safe };
enum class Padding { required, absent };

// Reports the byte as its decimal value and its index in the original text; for example, a newline
// at index 4 gives "Invalid symbol 10, offset 4.".
std::string symbol_error(unsigned char byte, std::size_t offset) {
  return "Invalid symbol " + std::to_string(byte) + ", offset " + std::to_string(offset) + ".";
}

// Each dialect is checked for the symbols it lacks, then brought to the standard padded form
// that the strict decoder reads; offsets in its reasons stay those of the original text.
std::expected<std::string, std::string> decode_dialect(std::string_view text, Alphabet alphabet,
                                                       Padding padding) {
  // Only the dialect's own two extra symbols pass, so standard text holding '-' or '_' is refused
  // first, and the rewrite below only ever acts on URL-safe input. '=' passes only when padding is
  // required.
  const std::string_view extra = alphabet == Alphabet::standard ? "+/" : "-_";
  std::string standard(text);
  for (std::size_t i = 0; i < standard.size(); ++i) {
    char& c = standard[i];
    const bool in_alphabet = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                             (c >= '0' && c <= '9') || extra.find(c) != std::string_view::npos ||
                             (c == '=' && padding == Padding::required);
    if (!in_alphabet) return std::unexpected(symbol_error(static_cast<unsigned char>(c), i));
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  if (padding == Padding::absent) {
    // Four Base64 characters carry three bytes, so a length of 1 mod 4 cannot be completed.
    // Otherwise "aGVsbG8" (length 7) gets (4 - 3) % 4 = 1 '=', and a multiple of four gets none.
    if (standard.size() % 4 == 1) {
      return std::unexpected("Invalid input length: " + std::to_string(standard.size()));
    }
    standard.append((4 - standard.size() % 4) % 4, '=');
  }
  return base64_decode(standard);
}

}  // namespace

std::expected<std::string, std::string> decode_attachment_data(std::string_view text) {
  constexpr std::array dialects = {
      std::pair{Alphabet::standard, Padding::required},
      std::pair{Alphabet::standard, Padding::absent},
      std::pair{Alphabet::url_safe, Padding::required},
      std::pair{Alphabet::url_safe, Padding::absent},
  };
  std::expected<std::string, std::string> decoded;
  // The first success stops the loop. If every dialect fails, as on a mixed text such as "+_", the
  // value left is the last dialect's failure.
  for (const auto& [alphabet, padding] : dialects) {
    decoded = decode_dialect(text, alphabet, padding);
    if (decoded) break;
  }
  return decoded;
}

}  // namespace tervalo

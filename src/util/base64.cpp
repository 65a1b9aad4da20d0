#include "util/base64.hpp"

#include <array>
#include <cstdint>

namespace tervalo {
namespace {

constexpr std::string_view kAlphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr char kPad = '=';
constexpr std::uint8_t kNotInAlphabet = 0xFF;

constexpr std::array<std::uint8_t, 256> make_symbol_values() {
  std::array<std::uint8_t, 256> values{};
  values.fill(kNotInAlphabet);
  for (std::size_t i = 0; i < kAlphabet.size(); ++i) {
    values[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::uint8_t>(i);
  }
  return values;
}
constexpr std::array<std::uint8_t, 256> kSymbolValues = make_symbol_values();

std::string symbol_error(std::string_view what, unsigned char byte, std::size_t offset) {
  return std::string(what) + " " + std::to_string(byte) + ", offset " + std::to_string(offset) +
         ".";
}

// "=" may only stand in the third or fourth place of the text's last group of four, and only
// followed by more "=". Everything else must be in the alphabet.
std::expected<void, std::string> check_symbols(std::string_view text) {
  const std::size_t last_group_start = text.empty() ? 0 : (text.size() - 1) / 4 * 4;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (kSymbolValues[byte] != kNotInAlphabet) continue;
    if (byte == kPad && i >= last_group_start && i % 4 >= 2 &&
        text.find_first_not_of(kPad, i) == std::string_view::npos) {
      return {};
    }
    return std::unexpected(symbol_error("Invalid symbol", byte, i));
  }
  return {};
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16 |
                                static_cast<std::uint8_t>(bytes[i + 1]) << 8 |
                                static_cast<std::uint8_t>(bytes[i + 2]);
    out += kAlphabet[group >> 18 & 0x3F];
    out += kAlphabet[group >> 12 & 0x3F];
    out += kAlphabet[group >> 6 & 0x3F];
    out += kAlphabet[group & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 1) {
    const std::uint32_t group = static_cast<std::uint8_t>(bytes[i]) << 16;
    out += kAlphabet[group >> 18 & 0x3F];
    out += kAlphabet[group >> 12 & 0x3F];
    out += "==";
  } else if (rest == 2) {
    const std::uint32_t group =
        static_cast<std::uint8_t>(bytes[i]) << 16 | static_cast<std::uint8_t>(bytes[i + 1]) << 8;
    out += kAlphabet[group >> 18 & 0x3F];
    out += kAlphabet[group >> 12 & 0x3F];
    out += kAlphabet[group >> 6 & 0x3F];
    out += kPad;
  }
  return out;
}

std::expected<std::string, std::string> base64_decode(std::string_view text) {
  if (auto symbols = check_symbols(text); !symbols) return std::unexpected(symbols.error());
  if (text.size() % 4 == 1) {
    return std::unexpected("Invalid input length: " + std::to_string(text.size()));
  }
  if (text.size() % 4 != 0) return std::unexpected(std::string("Invalid padding"));

  // The symbol check confined "=" to the end of the last group's third and fourth places, so
  // with a length that is a multiple of four the padding is exactly what that group needs.
  const std::size_t first_pad = text.find(kPad);
  const std::size_t data_symbols = first_pad == std::string_view::npos ? text.size() : first_pad;

  std::string out;
  out.reserve(data_symbols / 4 * 3 + 2);
  std::uint32_t bits = 0;
  int bit_count = 0;
  for (std::size_t i = 0; i < data_symbols; ++i) {
    bits = bits << 6 | kSymbolValues[static_cast<unsigned char>(text[i])];
    bit_count += 6;
    if (bit_count >= 8) {
      bit_count -= 8;
      out += static_cast<char>(bits >> bit_count & 0xFF);
    }
  }
  // Bits left over after the last whole byte must be zero, or two texts would decode alike.
  if (bit_count > 0 && (bits & ((1u << bit_count) - 1)) != 0) {
    const std::size_t last = data_symbols - 1;
    return std::unexpected(
        symbol_error("Invalid last symbol", static_cast<unsigned char>(text[last]), last));
  }
  return out;
}

}  // namespace tervalo

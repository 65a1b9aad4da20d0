#include "json/json_write.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace tervalo::json {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// For each byte: 0 when it stands as it is, 'u' for \u00XX, otherwise the letter after the
// backslash.
constexpr std::array<char, 256> escape_table = [] {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}();

bool needs_escape(char c) {
  return escape_table[static_cast<unsigned char>(c)] != 0;
}

// Whether any of the eight bytes of word needs an escape: a byte below 0x20, a quotation mark
// or a backslash sets the high bit of its byte in the answer. (Bytes after such a byte may set
// theirs too through the borrow, which does not matter: the word holds one either way.)
bool holds_escape(std::uint64_t word) {
  constexpr std::uint64_t ones = 0x0101010101010101;
  constexpr std::uint64_t high_bits = 0x8080808080808080;
  const std::uint64_t quote = word ^ (ones * '"');
  const std::uint64_t backslash = word ^ (ones * '\\');
  const std::uint64_t below_space = (word - ones * 0x20) & ~word;
  const std::uint64_t zero_quote = (quote - ones) & ~quote;
  const std::uint64_t zero_backslash = (backslash - ones) & ~backslash;
  return ((below_space | zero_quote | zero_backslash) & high_bits) != 0;
}

// The position of the first byte from i on that needs an escape, or text.size(). Most strings
// need none, so whole words of eight bytes are passed over before single bytes are looked at.
std::size_t next_escape(std::string_view text, std::size_t i) {
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if (holds_escape(word)) break;
  }
  for (; i < text.size(); ++i) {
    if (needs_escape(text[i])) return i;
  }
  return text.size();
}

// Writes "e" followed by the exponent as serde_json (ryu) does: a minus sign when negative, no
// plus sign, no leading zeros.
char* write_exponent(char* out, int exponent) {
  *out++ = 'e';
  if (exponent < 0) {
    *out++ = '-';
    exponent = -exponent;
  }
  return std::to_chars(out, out + 4, exponent).ptr;
}

// The display form of a double into out (at least 32 bytes); returns the length. The digits are
// the shortest that read back to the same double (std::to_chars); their layout is serde_json's.
std::size_t format_double_into(char* out, double value) {
  if (std::isnan(value)) {
    std::memcpy(out, "NaN", 3);
    return 3;
  }
  char* p = out;
  if (std::signbit(value)) {
    *p++ = '-';
    value = -value;
  }
  if (std::isinf(value)) {
    std::memcpy(p, "inf", 3);
    return static_cast<std::size_t>(p + 3 - out);
  }
  if (value == 0.0) {
    std::memcpy(p, "0.0", 3);
    return static_cast<std::size_t>(p + 3 - out);
  }

  // "d[.ddd]e±XX": collect the digits and the exponent of the first one.
  char scientific[40];
  const auto converted = std::to_chars(scientific, scientific + sizeof scientific, value,
                                       std::chars_format::scientific);
  char digits[24];
  int length = 0;
  const char* s = scientific;
  for (; s < converted.ptr && *s != 'e'; ++s) {
    if (*s != '.') digits[length++] = *s;
  }
  int exponent = 0;
  bool exponent_negative = false;
  if (s < converted.ptr) ++s;  // 'e'
  if (s < converted.ptr && (*s == '-' || *s == '+')) exponent_negative = *s++ == '-';
  for (; s < converted.ptr; ++s) exponent = exponent * 10 + (*s - '0');
  if (exponent_negative) exponent = -exponent;

  const int kk = exponent + 1;  // 10^(kk-1) <= value < 10^kk
  const int k = kk - length;    // value = digits * 10^k
  if (k >= 0 && kk <= 16) {
    // 1234e7 -> 12340000000.0
    std::memcpy(p, digits, static_cast<std::size_t>(length));
    p += length;
    for (int i = length; i < kk; ++i) *p++ = '0';
    *p++ = '.';
    *p++ = '0';
  } else if (kk > 0 && kk <= 16) {
    // 1234e-2 -> 12.34
    std::memcpy(p, digits, static_cast<std::size_t>(kk));
    p += kk;
    *p++ = '.';
    std::memcpy(p, digits + kk, static_cast<std::size_t>(length - kk));
    p += length - kk;
  } else if (kk > -5 && kk <= 0) {
    // 1234e-6 -> 0.001234
    *p++ = '0';
    *p++ = '.';
    for (int i = kk; i < 0; ++i) *p++ = '0';
    std::memcpy(p, digits, static_cast<std::size_t>(length));
    p += length;
  } else if (length == 1) {
    // 1e30
    *p++ = digits[0];
    p = write_exponent(p, kk - 1);
  } else {
    // 1234e30 -> 1.234e33
    *p++ = digits[0];
    *p++ = '.';
    std::memcpy(p, digits + 1, static_cast<std::size_t>(length - 1));
    p += length - 1;
    p = write_exponent(p, kk - 1);
  }
  return static_cast<std::size_t>(p - out);
}

}  // namespace

void append_string_literal(std::string& out, std::string_view text) {
  // No reserve() here: libc++ reserves exactly what is asked, which would make a long output
  // grow one string at a time; append() grows geometrically.
  out.push_back('"');
  std::size_t start = 0;
  for (std::size_t i = next_escape(text, 0); i < text.size(); i = next_escape(text, start)) {
    const auto byte = static_cast<unsigned char>(text[i]);
    const char escape = escape_table[byte];
    out.append(text.data() + start, i - start);
    if (escape == 'u') {
      const char sequence[6] = {'\\', 'u', '0', '0', hex_digits[byte >> 4], hex_digits[byte & 15]};
      out.append(sequence, 6);
    } else {
      const char sequence[2] = {'\\', escape};
      out.append(sequence, 2);
    }
    start = i + 1;
  }
  out.append(text.data() + start, text.size() - start);
  out.push_back('"');
}

void append_integer(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_unsigned(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void append_double(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.append("null");
    return;
  }
  char buffer[40];
  out.append(buffer, format_double_into(buffer, value));
}

std::string format_double(double value) {
  char buffer[40];
  return std::string(buffer, format_double_into(buffer, value));
}

void write_to(std::string& out, const Value& value) {
  switch (value.kind()) {
    case Kind::null:
      out.append("null");
      return;
    case Kind::boolean:
      out.append(value.as_bool() ? "true" : "false");
      return;
    case Kind::integer:
      append_integer(out, value.as_int());
      return;
    case Kind::unsigned_integer:
      append_unsigned(out, value.as_big_uint());
      return;
    case Kind::floating:
      append_double(out, value.as_double());
      return;
    case Kind::string:
      append_string_literal(out, value.as_string());
      return;
    case Kind::array: {
      out.push_back('[');
      bool first = true;
      for (const Value& element : value.as_array()) {
        if (!first) out.push_back(',');
        first = false;
        write_to(out, element);
      }
      out.push_back(']');
      return;
    }
    case Kind::object: {
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : value.as_object()) {
        if (!first) out.push_back(',');
        first = false;
        append_string_literal(out, key);
        out.push_back(':');
        write_to(out, member);
      }
      out.push_back('}');
      return;
    }
  }
}

std::string write(const Value& value) {
  std::string out;
  write_to(out, value);
  return out;
}

}  // namespace tervalo::json

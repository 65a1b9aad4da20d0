#include "utils/number_text.hpp"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <string>

namespace tervalo::engine {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// sign? digits* ("." digits*)? ([eE] sign? digits+)? with at least one mantissa digit.
bool is_decimal_float_syntax(std::string_view text) {
  std::size_t i = 0;
  const auto digits = [&] {
    const std::size_t start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    return i - start;
  };
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa = digits();
  if (i < text.size() && text[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == text.size();
}

}  // namespace

std::optional<std::int64_t> parse_int64(std::string_view text) {
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> parse_decimal_double(std::string_view text) {
  if (!is_decimal_float_syntax(text)) return std::nullopt;
  // strtod needs a terminated string; the syntax check above keeps it to plain decimals,
  // and the engine never changes the C locale, so "." is the decimal point.
  const std::string terminated(text);
  return std::strtod(terminated.c_str(), nullptr);
}

std::optional<std::int32_t> parse_int32(std::string_view text) {
  const auto number = parse_int64(text);
  if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
      *number > std::numeric_limits<std::int32_t>::max()) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(*number);
}

}  // namespace tervalo::engine

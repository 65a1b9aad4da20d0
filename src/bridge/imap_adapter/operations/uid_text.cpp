/*
 * UID and part-number texts share one parser that accepts only ASCII digits and leaves
 * std::from_chars to reject values too large for the type.
 */
#include "bridge/imap_adapter/operations/uid_text.hpp"

#include <charconv>
#include <string>
#include <system_error>

namespace tervalo {
namespace {

template <class Number>
std::optional<Number> parse_digits(std::string_view text) {
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  Number value = 0;
  // With only digits present, from_chars can fail only on overflow: "4294967296" gives
  // result_out_of_range, so parse_uid refuses it.
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failed != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::uint32_t> parse_uid(std::string_view text) {
  return parse_digits<std::uint32_t>(text);
}

std::optional<std::uint64_t> parse_part_number(std::string_view text) {
  // At most one '+' is removed, so "++1" still fails on the digit check.
  if (text.starts_with('+')) text.remove_prefix(1);
  return parse_digits<std::uint64_t>(text);
}

std::string invalid_uid_text(std::string_view uid) {
  return "invalid uid: " + std::string(uid);
}

}  // namespace tervalo

/*
 * Validates the display name and address of an outgoing mailbox with small character-class
 * predicates. check_outgoing_address splits the email at its last '@'. It checks the local part as
 * a dot-atom, and the rest as either a bracketed address literal or dot-separated host labels.
 * address_domain repeats the split to yield the domain alone.
 */
#include "bridge/imap_adapter/sending/outgoing_address.hpp"

#include <algorithm>
#include <string_view>

namespace tervalo {
namespace {

// The RFC 5322 atext set: ASCII letters, digits and the listed symbols, leaving out '@', spaces,
// quotes and non-ASCII bytes.
bool is_atext(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
}

// Refuses a leading, trailing or doubled dot, so "a.b" passes while ".a", "a." and "a..b" fail.
bool is_dot_atom(std::string_view text) {
  if (text.empty() || text.front() == '.' || text.back() == '.') return false;
  if (text.find("..") != std::string_view::npos) return false;
  return std::all_of(text.begin(), text.end(), [](char c) { return c == '.' || is_atext(c); });
}

bool is_host_label(std::string_view label) {
  if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') {
    return false;
  }
  return std::all_of(label.begin(), label.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
  });
}

bool is_domain(std::string_view domain) {
  if (domain.size() >= 2 && domain.front() == '[' && domain.back() == ']') {
    auto literal = domain.substr(1, domain.size() - 2);
    return !literal.empty() && std::all_of(literal.begin(), literal.end(), [](char c) {
      return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') ||
             c == '.' || c == ':' || c == 'v' || c == 'V';
    });
  }
  if (domain.empty() || domain.size() > 253) return false;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = domain.find('.', start);
    // When no dot remains, dot is npos and substr takes the rest, so the last label is checked
    // too. A trailing dot yields an empty final label and fails, as does "-x" in "c@-x.test".
    if (!is_host_label(domain.substr(start, dot - start))) return false;
    if (dot == std::string_view::npos) return true;
    start = dot + 1;
  }
}

}  // namespace

std::expected<void, std::string> check_outgoing_address(const Address& address) {
  const auto invalid = [](const char* reason) { return std::unexpected(std::string(reason)); };
  // The explicit length 3 keeps the NUL in the set of refused characters.
  if (address.name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
    return invalid("Invalid input");
  }
  const std::size_t at = address.email.rfind('@');
  if (at == std::string::npos) return invalid("Invalid input");
  if (!is_dot_atom(std::string_view(address.email).substr(0, at))) {
    return invalid("Invalid email user");
  }
  if (!is_domain(std::string_view(address.email).substr(at + 1))) {
    return invalid("Invalid email domain");
  }
  return {};
}

std::string address_domain(const std::string& email) {
  const std::size_t at = email.rfind('@');
  // Without an '@' the domain is an empty string.
  return at == std::string::npos ? std::string() : email.substr(at + 1);
}

}  // namespace tervalo

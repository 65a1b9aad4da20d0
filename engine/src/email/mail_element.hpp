#pragma once
// A message element tree (folder reports, folder messages and their MIME parts) read by the
// engine's element rules into a tree that the mail operations walk freely, and the element
// readings they share.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo::engine {

struct MailElement {
  std::string tag;
  std::optional<std::string> text;
  // In ascending key order.
  std::vector<std::pair<std::string, json::Value>> attributes;
  std::vector<MailElement> children;
  // The element's JSON text and whatever follows it in the document it was read from.
  std::string_view source;
};

json::Result<MailElement> readMailElement(std::string_view text);

// A JSON array whose every member is an element record.
json::Result<std::vector<MailElement>> readMailElementArray(std::string_view text);

// The element's own JSON text, for writers that take an element record.
std::string_view elementSource(const MailElement& element);

std::string_view textOf(const MailElement& element);

// The attribute's value when it is a JSON string.
std::optional<std::string_view> stringAttribute(const MailElement& element, std::string_view key);

// An attribute holding an unsigned decimal, as a string or as a JSON integer.
std::optional<std::uint64_t> decimalAttribute(const MailElement& element, std::string_view key);

// The first direct child with that tag; nullptr when none.
const MailElement* firstChild(const MailElement& element, std::string_view tag);

// The element as an address: `realName <text>` (the name quoted when it holds "," or ";"),
// the name alone without text, the text alone without a name.
std::string addressForm(const MailElement& element);

// The address form of the first direct child with that tag; "" when none.
std::string firstChildValue(const MailElement& element, std::string_view tag);

// The non-empty address forms of every direct child with that tag, in order.
std::vector<std::string> childValues(const MailElement& element, std::string_view tag);

std::string joinAddresses(const std::vector<std::string>& addresses);

}  // namespace tervalo::engine

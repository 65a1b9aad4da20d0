/*
 * Reads element records from JSON text into MailElement trees and offers the readings the mail
 * operations share. readMailElement and readMailElementArray parse a record's layout with
 * parseElementJson, then buildElement turns it into a MailElement and recurses into each child,
 * reading that child's layout at its offset in the same text with elementLayoutAt. Every element
 * keeps a view into the text passed in, from its own start to the end, so that text must outlive
 * the elements; elementSource later cuts the view down to one JSON value. Attribute lookups
 * binary-search, so they rely on the layout delivering attributes sorted by key, which
 * buildElement keeps.
 */
#include "email/mail_element.hpp"

#include <algorithm>

#include "email/mail_text.hpp"
#include "json/json_reader.hpp"
#include "utils/element_json.hpp"

namespace tervalo::engine {

namespace {

// lower_bound finds the first attribute whose key is not less than key; it is a hit only when that
// key is equal, so a missing key or a position past the end gives nullptr, and with duplicate keys
// the first one wins.
const json::Value* findAttribute(const MailElement& element, std::string_view key) {
  const auto it = std::lower_bound(
      element.attributes.begin(), element.attributes.end(), key,
      [](const auto& attribute, std::string_view wanted) { return attribute.first < wanted; });
  return it == element.attributes.end() || it->first != key ? nullptr : &it->second;
}

// start is the element's offset in document, so source covers this element and everything after
// it; child offsets are in the same document, which is why children are built from document and
// not from a cut-out piece.
MailElement buildElement(std::string_view document, std::size_t start, ElementLayout layout) {
  MailElement element{
      std::move(layout.tag_name), std::move(layout.text), {}, {}, document.substr(start)};
  element.attributes.reserve(layout.attributes.size());
  for (auto& [key, span] : layout.attributes)
    element.attributes.emplace_back(std::move(key), attributeValue(document, span));
  // An absent children list leaves children empty, the same result as an empty list.
  if (layout.children) {
    element.children.reserve(layout.children->size());
    for (std::size_t child : *layout.children)
      element.children.push_back(buildElement(document, child, elementLayoutAt(document, child)));
  }
  return element;
}

}  // namespace

json::Result<MailElement> readMailElement(std::string_view text) {
  auto layout = parseElementJson(text);
  if (!layout) return std::unexpected(std::move(layout.error()));
  // Offset 0 because the layout was read from the start of text.
  return buildElement(text, 0, std::move(*layout));
}

json::Result<std::vector<MailElement>> readMailElementArray(std::string_view text) {
  json::Reader reader(text);
  if (auto ok = reader.begin_array(); !ok) return std::unexpected(std::move(ok.error()));
  std::vector<MailElement> elements;
  for (;;) {
    const auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    // A failed peek ends the read with its error before any offset is taken.
    if (const auto token = reader.peek(); !token) return std::unexpected(token.error());
    const std::size_t start = reader.offset();
    if (auto ok = reader.skip_value(); !ok) return std::unexpected(std::move(ok.error()));
    // Each member is measured by skipping it, then parsed as a document of its own, so its offsets
    // start at 0 within member and its source views end where the member ends, not at the end of
    // the array text.
    const std::string_view member = text.substr(start, reader.offset() - start);
    auto layout = parseElementJson(member);
    if (!layout) return std::unexpected(std::move(layout.error()));
    elements.push_back(buildElement(member, 0, std::move(*layout)));
  }
  // A failing finish discards every element already read.
  if (auto ok = reader.finish(); !ok) return std::unexpected(std::move(ok.error()));
  return elements;
}

std::string_view elementSource(const MailElement& element) {
  // source runs on past the element, so skipping one JSON value finds where the element ends; for
  // a source of `{...},{...}]` only the first object is returned, and an unreadable source gives
  // the empty view.
  json::Reader reader(element.source);
  if (!reader.skip_value()) return {};
  return element.source.substr(0, reader.offset());
}

std::string_view textOf(const MailElement& element) {
  return element.text ? std::string_view(*element.text) : std::string_view();
}

std::optional<std::string_view> stringAttribute(const MailElement& element, std::string_view key) {
  const json::Value* value = findAttribute(element, key);
  // Numbers and booleans give nullopt, the same as a missing attribute.
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

std::optional<std::uint64_t> decimalAttribute(const MailElement& element, std::string_view key) {
  const json::Value* value = findAttribute(element, key);
  if (value == nullptr) return std::nullopt;
  // A string goes through parse_unsigned_decimal, so "+12" gives 12 and "-1" or "12a" give
  // nullopt.
  if (value->is_string()) return parse_unsigned_decimal(value->as_string());
  // A negative integer is rejected instead of wrapping around to a huge unsigned value.
  if (value->kind() == json::Kind::integer && value->as_int() >= 0)
    return static_cast<std::uint64_t>(value->as_int());
  if (value->kind() == json::Kind::unsigned_integer) return value->as_big_uint();
  return std::nullopt;
}

const MailElement* firstChild(const MailElement& element, std::string_view tag) {
  for (const MailElement& child : element.children) {
    if (child.tag == tag) return &child;
  }
  return nullptr;
}

std::string addressForm(const MailElement& element) {
  const std::string_view text = textOf(element);
  const std::optional<std::string_view> real_name = stringAttribute(element, "realName");
  // Without realName the text is returned as is, so a child with neither gives "".
  if (!real_name) return std::string(text);
  std::string value;
  // A name with a list separator in it is quoted so the joined list still splits right.
  if (real_name->find_first_of(",;") != std::string_view::npos) {
    value.append(1, '"').append(*real_name).append(1, '"');
  } else {
    value.append(*real_name);
  }
  if (!text.empty()) value.append(" <").append(text).append(">");
  return value;
}

std::string firstChildValue(const MailElement& element, std::string_view tag) {
  const MailElement* child = firstChild(element, tag);
  // A missing child and a child with neither name nor text both give "".
  return child == nullptr ? std::string() : addressForm(*child);
}

std::vector<std::string> childValues(const MailElement& element, std::string_view tag) {
  std::vector<std::string> values;
  for (const MailElement& child : element.children) {
    if (child.tag != tag) continue;
    std::string value = addressForm(child);
    // Empty forms are dropped so a joined list never holds an empty item between separators.
    if (!value.empty()) values.push_back(std::move(value));
  }
  return values;
}

// Items are joined with ", "; an empty list gives "".
std::string joinAddresses(const std::vector<std::string>& addresses) {
  std::string joined;
  for (const std::string& address : addresses) {
    if (!joined.empty()) joined += ", ";
    joined += address;
  }
  return joined;
}

}  // namespace tervalo::engine

/*
 * Turns the server's JSON answers about contacts into the app's JSON. Listing items become
 * AddressEntry records written straight into one output string. A single search result becomes a
 * Contact that write_contact serialises. A group vCard tree is walked recursively to gather its
 * members. Items are read through the element accessors for tag name, text and children, and
 * through plain string fields.
 */
#include "contacts/contact_entries.hpp"

#include <algorithm>
#include <optional>
#include <vector>

#include "contacts/contact_record.hpp"
#include "json/json_parse.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"
#include "utils/element_accessors.hpp"

namespace tervalo::engine {

namespace {

// The text of the last child with the tag; "" when there is none.
std::string_view last_child_text(const json::Value& item, std::string_view tag) {
  // Later matches overwrite earlier ones, so the last child wins: two Subject children "A" then
  // "B" give "B".
  std::string_view text;
  for (const json::Value& child : elementChildren(item)) {
    if (elementTagName(child) == tag) text = elementText(child);
  }
  return text;
}

void write_entry(std::string& out, const json::Value& item) {
  const std::string_view subject = last_child_text(item, "Subject");
  const std::string_view address = last_child_text(item, "E-To");
  const std::string_view uid = jsonStringField(item, "UID");
  // The server lists a group with the mark GROUP where a contact has its address.
  const bool is_group = address == "GROUP";
  // An item with neither an address nor the group mark is skipped without touching out, so no
  // stray comma is written.
  if (!is_group && address.empty()) return;
  // parseContactEntries always starts out with "[", so out is never empty here, and a comma is
  // added only after an earlier entry.
  if (out.back() != '[') out += ',';
  json::RecordWriter writer(out);
  if (is_group) {
    writer.text("email", "");
    // A group without a subject is named "Group"; a contact without one is named by its address.
    writer.text("name", subject.empty() ? "Group" : subject);
    writer.text("source", "group");
    writer.text("sourceIcon", "group");
    writer.boolean("isGroup", true);
    // A group's members are not resolved here: members is written as raw JSON text for an empty
    // array, and the count is 0.
    writer.member("members") += "[]";
    writer.unsigned_number("memberCount", 0);
  } else {
    writer.text("email", address);
    writer.text("name", subject.empty() ? address : subject);
    writer.text("source", "contact");
    writer.text("sourceIcon", "contact");
  }
  // uid is written for both kinds, after the fields specific to each kind.
  writer.text("uid", uid);
}

// A search result's value: its text when it has the key, else its `value`.
std::string_view search_value(const json::Value& child) {
  // Only the presence of the `_text` key decides: a child with an empty `_text` gives "" even when
  // it also has a `value`.
  if (child.find("_text") != nullptr) return elementText(child);
  return jsonStringField(child, "value");
}

// The address between the last "<" and the last ">" of a sender text.
std::string_view bracketed_address(std::string_view sender) {
  const std::size_t open = sender.rfind('<');
  const std::size_t close = sender.rfind('>');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) {
    return {};
  }
  return sender.substr(open + 1, close - open - 1);
}

std::optional<std::string> non_empty_field(const json::Value& item, std::string_view key) {
  const std::string_view text = jsonStringField(item, key);
  // An empty string counts as absent, so the Contact never gets an empty optional field from here.
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

void collect_members(const json::Value& element, std::vector<std::string>& members) {
  // Elements other than MEMBER are only descended through, so members nested at any depth are
  // found. A MEMBER's own subtree is not searched for further MEMBER elements.
  if (elementTagName(element) != "MEMBER") {
    for (const json::Value& child : elementChildren(element)) collect_members(child, members);
    return;
  }
  std::string_view address = elementText(element);
  // The first VALUE child with text replaces the MEMBER's own text; without one, the element's
  // text is used.
  for (const json::Value& child : elementChildren(element)) {
    if (elementTagName(child) == "VALUE" && !elementText(child).empty()) {
      address = elementText(child);
      break;
    }
  }
  // Anything without an "@" is dropped, including empty text.
  if (address.find('@') == std::string_view::npos) return;
  const std::string_view name = jsonStringField(element, "CN");
  std::string member =
      name.empty() ? std::string(address) : std::string(name) + " <" + std::string(address) + ">";
  // Duplicates are compared on the whole formatted string, so the same address under two different
  // CN values is kept twice; first-appearance order is preserved.
  if (std::find(members.begin(), members.end(), member) == members.end()) {
    members.push_back(std::move(member));
  }
}

}  // namespace

std::string parseContactEntries(std::string_view items_json) {
  const auto items = json::parse(items_json);
  if (!items || !items->is_array()) return "[]";
  std::string out = "[";
  for (const json::Value& item : items->as_array()) write_entry(out, item);
  out += ']';
  return out;
}

std::string parseContactFromSearch(std::string_view item_json) {
  const auto item = json::parse(item_json);
  if (!item || !item->is_object()) return "{}";
  Contact contact;
  std::vector<TypedValue> phones;
  for (const json::Value& child : elementChildren(*item)) {
    const std::string_view tag = elementTagName(child);
    // Tags are matched in lower case and in capitals only.
    const bool is_email = tag == "email" || tag == "EMAIL";
    const bool is_phone = tag == "tel" || tag == "TEL";
    const std::string_view value = search_value(child);
    if ((!is_email && !is_phone) || value.empty()) continue;
    const json::Value* type = child.find("type");
    // The kind defaults to "work" when `type` is missing or is not a string.
    TypedValue entry{type != nullptr && type->is_string() ? type->as_string() : "work",
                     std::string(value)};
    (is_email ? contact.emails : phones).push_back(std::move(entry));
  }
  // A result without address children still names its sender.
  const std::string_view sender_address = bracketed_address(jsonStringField(*item, "E-From"));
  // The sender's address serves only when no e-mail child gave an address.
  if (contact.emails.empty() && !sender_address.empty()) {
    contact.emails.push_back({"work", std::string(sender_address)});
  }
  // phones stays absent when there were none, so write_contact leaves the key out, whereas emails
  // is always written.
  if (!phones.empty()) contact.phones = std::move(phones);
  const std::string_view display_name = firstStringField(*item, {"fn", "displayName", "Subject"});
  if (!display_name.empty()) contact.displayName = std::string(display_name);
  contact.firstName = non_empty_field(*item, "firstName");
  contact.lastName = non_empty_field(*item, "lastName");
  contact.organization = non_empty_field(*item, "org");
  contact.title = non_empty_field(*item, "title");
  contact.notes = non_empty_field(*item, "note");
  contact.uid = non_empty_field(*item, "uid");
  return write_contact(contact);
}

std::string extractGroupMembers(std::string_view node_json) {
  const auto node = json::parse(node_json);
  if (!node) return "[]";
  std::vector<std::string> members;
  // The walk starts at the root, which may itself be a MEMBER.
  collect_members(*node, members);
  json::Array list(members.begin(), members.end());
  return json::write(list);
}

}  // namespace tervalo::engine

// The sharing and lock state of one stored item, from its fileAttrRead answer.
#include <optional>

#include "json/json_write.hpp"
#include "processors/file_processors.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

namespace {

// access_password holding a value, even an empty one, is what marks a public link. locked_by and
// lock_time stay default-constructed until a lock is read.
struct ItemAttributes {
  std::optional<std::string> access_password;
  json::Array acl;
  bool locked = false;
  json::Value locked_by;
  json::Value lock_time;
};

// The item's element: the answer's first element, or the first member of it when the answer
// nests the item in an array. No tag search.
const json::Value& item_element(const json::Array& elements) {
  // A static object lets a reference be returned for an empty nested array without dangling.
  static const json::Value empty_element{json::Object{}};
  // Requires a non-empty array; both callers check this before calling.
  const json::Value& first = elements.front();
  if (!first.is_array()) return first;
  return first.as_array().empty() ? empty_element : first.as_array().front();
}

bool has_children(const json::Value& element) {
  return !elementChildren(element).empty();
}

// The public link's password: a plain text, or an element holding it as `key` or as text; an
// element with children but neither still marks a link, with the empty password.
std::optional<std::string> read_access_password(const json::Value& value) {
  if (value.is_string()) return value.as_string();
  if (!value.is_object()) return std::nullopt;
  // key is tried before the text, so an element with both yields its key.
  if (const auto key = optionalStringField(value, "key")) return std::string(*key);
  if (const auto text = optionalStringField(value, "_text")) return std::string(*text);
  if (has_children(value)) return std::string();
  return std::nullopt;
}

void read_acl(const json::Value& acl_element, ItemAttributes& item) {
  for (const json::Value& entry : elementChildren(acl_element)) {
    const std::string_view user = jsonStringField(entry, "key");
    // Only subKey children with a non-empty key become entries; the same rights text fills both
    // rights and displayRights.
    if (elementTagName(entry) != "subKey" || user.empty()) continue;
    const std::string_view rights = elementText(entry);
    item.acl.emplace_back(make_object("user", user, "rights", rights, "displayRights", rights));
  }
}

void read_locks(const json::Value& locks_element, ItemAttributes& item) {
  for (const json::Value& lock : elementChildren(locks_element)) {
    if (elementTagName(lock) != "lock") continue;
    // Every lock sets locked; with several locks, the last one's user and time are kept.
    item.locked = true;
    item.locked_by = firstStringField(lock, {"user", "owner"});
    item.lock_time = textOrNull(optionalStringField(lock, "time"));
  }
}

ItemAttributes read_item(const json::Value& root) {
  ItemAttributes item;
  // The accessPwd member is read first; an accessPwd child is consulted only when the member gave
  // no password.
  if (const json::Value* password = root.find("accessPwd")) {
    item.access_password = read_access_password(*password);
  }
  for (const json::Value& child : elementChildren(root)) {
    const std::string_view tag = elementTagName(child);
    if (tag == "accessPwd") {
      if (!item.access_password) item.access_password = read_access_password(child);
    } else if (tag == "ACL") {
      read_acl(child, item);
    } else if (tag == "locks") {
      read_locks(child, item);
    }
  }
  // Some answers hold the access list and the locks as members rather than as children.
  if (const json::Value* acl = root.find("ACL"); acl != nullptr && item.acl.empty()) {
    read_acl(*acl, item);
  }
  // As with the ACL above, the locks member is used only when the children held no lock, so
  // children take precedence.
  if (const json::Value* locks = root.find("locks"); locks != nullptr && !item.locked) {
    read_locks(*locks, item);
  }
  return item;
}

// Whether a public-link element says there is a link, whatever the password's form.
bool marks_public_link(const json::Value& element) {
  return element.find("key") != nullptr || element.find("_text") != nullptr ||
         has_children(element);
}

}  // namespace

std::string processFileAttributes(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  if (elements.empty()) {
    // With no elements, a record with every flag false and every value null is returned without
    // reading anything.
    return json::write(make_object("isShared", false, "accessPwd", nullptr, "publicUrl", nullptr,
                                   "isLocked", false, "lockedBy", nullptr, "lockTime", nullptr,
                                   "acl", json::Array{}));
  }
  ItemAttributes item = read_item(item_element(elements));
  const bool has_acl = !item.acl.empty();
  // An empty password still counts as a public link, so isShared becomes true for it.
  const bool has_public_link = item.access_password.has_value();
  json::Value password =
      item.access_password ? json::Value(std::move(*item.access_password)) : json::Value(nullptr);
  // publicUrl is always null here; isShared is true when the ACL has at least one entry or a
  // password was read.
  return json::write(make_object("isShared", has_acl || has_public_link, "accessPwd",
                                 std::move(password), "publicUrl", nullptr, "isLocked", item.locked,
                                 "lockedBy", std::move(item.locked_by), "lockTime",
                                 std::move(item.lock_time), "acl", std::move(item.acl), "hasACL",
                                 has_acl, "hasPublicLink", has_public_link));
}

// Checks presence only, without reading entries. An ACL child with an empty _children array still
// sets hasACL, whereas processFileAttributes would report no ACL entries for it.
std::string processFetchItemAttributes(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  bool has_acl = false;
  bool has_public_link = false;
  if (!elements.empty()) {
    const json::Value& root = item_element(elements);
    if (const json::Value* acl = root.find("ACL")) has_acl = has_children(*acl);
    if (const json::Value* password = root.find("accessPwd")) {
      // A password member in text form always marks a link, even when the text is empty.
      has_public_link =
          password->is_string() || (password->is_object() && marks_public_link(*password));
    }
    for (const json::Value& child : elementChildren(root)) {
      const std::string_view tag = elementTagName(child);
      const json::Value* children = child.find("_children");
      if (tag == "ACL" && children != nullptr && children->is_array()) has_acl = true;
      if (tag == "accessPwd" && marks_public_link(child)) has_public_link = true;
    }
  }
  return json::write(make_object("isShared", has_acl || has_public_link, "hasACL", has_acl,
                                 "hasPublicLink", has_public_link));
}

}  // namespace tervalo::engine

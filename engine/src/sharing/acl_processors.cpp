/*
 * Turns ACL answers into JSON arrays, one object for each qualifying top-level element, in the
 * elements' order.
 */
#include "sharing/acl_processors.hpp"

#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

std::string processACLList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array entries;
  for (const json::Value& element : elements) {
    // An element qualifies by its subKey tag or, with any tag, by having a "key" member. An
    // untagged {key:"x", _text:"lr"} gives rights "lr" and user "x".
    if (elementTagName(element) != "subKey" && element.find("key") == nullptr) continue;
    entries.emplace_back(
        make_object("rights", elementText(element), "user", jsonStringField(element, "key")));
  }
  return json::write(entries);
}

std::string processMailboxACLList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array entries;
  for (const json::Value& element : elements) {
    const std::string_view tag = elementTagName(element);
    // Qualifies by a mailboxACL or acl tag, or by an "identifier" member on any element. An empty
    // identifier falls back to "account", and missing rights give "".
    if (tag != "mailboxACL" && tag != "acl" && element.find("identifier") == nullptr) continue;
    entries.emplace_back(make_object("identifier",
                                     firstStringField(element, {"identifier", "account"}), "rights",
                                     jsonStringField(element, "rights")));
  }
  return json::write(entries);
}

}  // namespace tervalo::engine

/*
 * Turns mailbox answers into the JSON the client reads. Each function parses the element array
 * once. It then either filters elements into a fresh array or, for folder status, reads one root
 * element through the processor_frame helpers. Nothing is shared between calls. Text that is not a
 * JSON array reads as no elements, so each list function then writes an empty array.
 */
#include "processors/mailbox_processors.hpp"

#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

std::string processMailboxNames(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array names;
  for (const json::Value& element : elements) {
    // The mailbox member is preferred over the element's _text. An element with neither
    // contributes nothing, and repeated names are all kept.
    const std::string_view name = firstStringField(element, {"mailbox", "_text"});
    if (!name.empty()) names.emplace_back(name);
  }
  return json::write(names);
}

std::string processFolderStatus(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // Checked before rootElement, which would otherwise hand back an empty object and report all
  // four counters as 0 instead of null.
  if (elements.empty()) return "null";
  // Falls back to the first element when no folderStatus element exists. Counters that are missing
  // or unreadable as integers become 0.
  const json::Value& root = rootElement(elements, {"folderStatus"});
  return json::write(make_object("exists", intField(root, "exists"), "unseen",
                                 intField(root, "unseen"), "uidNext", intField(root, "uidNext"),
                                 "uidValidity", intField(root, "uidValidity")));
}

std::string processFolderSyncResponse(std::string_view data_json) {
  json::Array elements = parseElementArray(data_json);
  json::Array changes;
  changes.reserve(elements.size());
  for (json::Value& element : elements) {
    // Mode and uid are copied into owned strings here because the element is moved into the record
    // on the same line, and views into it could not be relied on afterwards.
    const std::string mode(jsonStringField(element, "mode"));
    const std::string uid(firstStringField(element, {"UID", "uid"}));
    changes.emplace_back(make_object("mode", mode, "uid", uid, "data", std::move(element)));
  }
  return json::write(changes);
}

std::string processMailboxSubList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array subscriptions;
  for (const json::Value& element : elements) {
    const std::string_view tag = elementTagName(element);
    // An element counts as a subscription by a mailbox or account member, or by either tag. Any
    // other element, such as a wrapper, is skipped.
    const bool is_subscription = element.find("mailbox") != nullptr ||
                                 element.find("account") != nullptr || tag == "mailboxSub" ||
                                 tag == "subscription";
    if (!is_subscription) continue;
    // owner falls back to account. subscribed is true only for a boolean true or the exact strings
    // yes, YES or true.
    subscriptions.emplace_back(make_object("mailbox", jsonStringField(element, "mailbox"), "owner",
                                           firstStringField(element, {"owner", "account"}),
                                           "rights", jsonStringField(element, "rights"),
                                           "subscribed", flagField(element, "subscribed")));
  }
  return json::write(subscriptions);
}

std::string processMailboxAliasList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array aliases;
  for (const json::Value& element : elements) {
    // A string alias member wins, otherwise a string _text. An element with neither adds nothing,
    // while an empty string is still kept.
    auto alias = optionalStringField(element, "alias");
    if (!alias) alias = optionalStringField(element, "_text");
    if (alias) aliases.emplace_back(*alias);
  }
  return json::write(aliases);
}

}  // namespace tervalo::engine

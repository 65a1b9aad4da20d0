/*
 * Edits a task's iCalendar element tree, which is held as JSON objects. Each element carries
 * `_tagName`, `_text` and `_children`, and its parameters sit beside them as extra members.
 * apply_task_changes finds the first `vtodo` depth-first and rewrites or adds simple text
 * properties from the changes. It then replaces the organizer and attendee children wholesale.
 * Every other child and member stays as it was.
 */
#include "calendar/task_changes.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "json/json_write.hpp"
#include "utils/element_accessors.hpp"

namespace tervalo::engine::calendar {

namespace {

struct TextChange {
  // Views one of the string literals in text_changes' table.
  std::string_view tag;
  std::string text;
};

// The first element, an element before its children, whose tag is vtodo.
json::Value* find_vtodo(json::Value& node) {
  if (!node.is_object()) return nullptr;
  if (elementTagName(node) == "vtodo") return &node;
  auto children = node.as_object().find("_children");
  if (children == node.as_object().end() || !children->second.is_array()) return nullptr;
  for (json::Value& child : children->second.as_array()) {
    if (json::Value* found = find_vtodo(child)) return found;
  }
  return nullptr;
}

// Maps the change keys to element tags in the table's order. Integer fields accept only JSON
// integers and text fields only strings, and anything else is skipped without error. For example,
// {"percentComplete":50,"status":"x"} gives percent-complete "50" and status "x".
std::vector<TextChange> text_changes(const json::Value& changes) {
  struct Field {
    std::string_view key;
    std::string_view tag;
    bool integer;
  };
  constexpr Field fields[] = {{"percentComplete", "percent-complete", true},
                              {"status", "status", false},
                              {"summary", "summary", false},
                              {"description", "description", false},
                              {"priority", "priority", true},
                              {"due", "due", false},
                              {"dtStart", "dtstart", false}};
  std::vector<TextChange> pending;
  for (const Field& field : fields) {
    const json::Value* value = changes.find(field.key);
    if (value == nullptr) continue;
    if (field.integer && value->is_integer()) pending.push_back({field.tag, json::write(*value)});
    if (!field.integer && value->is_string()) pending.push_back({field.tag, value->as_string()});
  }
  return pending;
}

json::Value child_element(std::string_view tag, std::string text) {
  json::Object element;
  element.emplace("_tagName", std::string(tag));
  element.emplace("_text", std::move(text));
  return element;
}

void remove_children(json::Array& children, std::string_view tag) {
  // Removes every child with that tag, not just the first.
  std::erase_if(children, [tag](const json::Value& child) { return elementTagName(child) == tag; });
}

// Only the first child with a changed tag takes the new text; a tag the task lacks is added
// unless its new text is empty.
void apply_text_changes(json::Array& children, std::vector<TextChange> pending) {
  for (json::Value& child : children) {
    const std::string_view tag = elementTagName(child);
    const auto change = std::find_if(pending.begin(), pending.end(),
                                     [tag](const TextChange& c) { return c.tag == tag; });
    if (change == pending.end()) continue;
    child.as_object().insert_or_assign("_text", std::move(change->text));
    // Erasing the change means a second child with the same tag keeps its old text.
    pending.erase(change);
  }
  for (TextChange& change : pending) {
    // An empty text still clears a child the task has, but it never adds a new one.
    if (!change.text.empty()) children.push_back(child_element(change.tag, std::move(change.text)));
  }
}

void replace_organizer(json::Array& children, const json::Value& organizer) {
  // The old organizer is removed even when the change carries no string contact, so such a change
  // leaves the task with no organizer.
  remove_children(children, "organizer");
  const json::Value* contact = organizer.find("contact");
  if (contact == nullptr || !contact->is_string()) return;
  json::Value element = child_element("organizer", contact->as_string());
  const std::string_view name = jsonStringField(organizer, "name");
  // CN is added only for a non-empty name.
  if (!name.empty()) element.as_object().emplace("CN", std::string(name));
  children.push_back(std::move(element));
}

// Fallback for an absent or non-string member.
std::string text_or(const json::Value& entry, std::string_view key, std::string_view fallback) {
  const json::Value* value = entry.find(key);
  return value != nullptr && value->is_string() ? value->as_string() : std::string(fallback);
}

void replace_attendees(json::Array& children, const json::Array& attendees) {
  // Every existing attendee is dropped and the list is rebuilt, so an empty array removes them
  // all.
  remove_children(children, "attendee");
  for (const json::Value& attendee : attendees) {
    const std::string email = text_or(attendee, "email", "");
    const json::Value* rsvp = attendee.find("rsvp");
    // A missing email gives the text "MAILTO:" and an empty CN.
    json::Value element = child_element("attendee", "MAILTO:" + email);
    json::Object& members = element.as_object();
    members.emplace("CN", text_or(attendee, "name", email));
    members.emplace("ROLE", text_or(attendee, "role", "REQ-PARTICIPANT"));
    // Only the JSON value true gives "TRUE"; the string "true" gives "FALSE".
    members.emplace("RSVP", rsvp != nullptr && *rsvp == json::Value(true) ? "TRUE" : "FALSE");
    members.emplace("PARTSTAT", text_or(attendee, "partstat", "NEEDS-ACTION"));
    children.push_back(std::move(element));
  }
}

}  // namespace

bool apply_task_changes(json::Value& tree, const json::Value& changes) {
  json::Value* vtodo = find_vtodo(tree);
  if (vtodo == nullptr) return false;
  // Creates an empty child list for a vtodo that has none, so new properties can still be added. A
  // `_children` that exists but is not an array is left alone and refused.
  json::Value& children = vtodo->as_object().try_emplace("_children", json::Array{}).first->second;
  if (!children.is_array()) return false;
  json::Array& list = children.as_array();
  apply_text_changes(list, text_changes(changes));
  // Any organizer member, whatever its value, triggers the replacement.
  if (const json::Value* organizer = changes.find("organizer")) replace_organizer(list, *organizer);
  if (const json::Value* attendees = changes.find("attendees");
      attendees && attendees->is_array()) {
    replace_attendees(list, attendees->as_array());
  }
  return true;
}

}  // namespace tervalo::engine::calendar

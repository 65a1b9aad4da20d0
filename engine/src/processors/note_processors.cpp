/*
 * Reads note storage answers. A note is a folderReport element whose children carry its subject,
 * date and size. Note folders are mailbox elements, and a store answer carries the new note's UID.
 * Only list metadata is filled in, so body, htmlBody and preview are always empty strings here.
 */
#include "processors/note_processors.hpp"

#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"
#include "utils/number_text.hpp"

namespace tervalo::engine {

namespace {

json::Object note(const json::Value& report, std::string_view uid) {
  std::string_view title;
  std::string_view date;
  std::int64_t size = 0;
  // Children are scanned by tag, and a later child with the same tag overwrites an earlier one.
  for (const json::Value& child : elementChildren(report)) {
    const std::string_view tag = elementTagName(child);
    if (tag == "Subject") {
      title = elementText(child);
    } else if (tag == "INTERNALDATE") {
      // The child's string localTime member is preferred over its _text; with neither, the date is
      // empty.
      date = optionalStringField(child, "localTime")
                 .value_or(optionalStringField(child, "_text").value_or(""));
    } else if (tag == "SIZE") {
      // A size text that does not parse as an integer gives 0.
      size = parse_int64(elementText(child)).value_or(0);
    }
  }
  // An empty or missing subject is shown as Untitled.
  return make_object("body", "", "date", date, "htmlBody", "", "preview", "", "size", size, "title",
                     title.empty() ? std::string_view("Untitled") : title, "uid", uid);
}

// Returns the text after the last slash, so Notes/Work gives Work. A path without a slash is
// returned whole, and a trailing slash gives an empty name.
std::string_view last_segment(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string processNoteList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array notes;
  for (const json::Value& element : elements) {
    const std::string_view uid = jsonStringField(element, "UID");
    // Only folderReport elements with a non-empty UID become notes.
    if (elementTagName(element) == "folderReport" && !uid.empty())
      notes.emplace_back(note(element, uid));
  }
  return json::write(notes);
}

std::string processNoteFolders(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array folders;
  for (const json::Value& element : elements) {
    const std::string_view path = firstStringField(element, {"mailbox", "path"});
    if (elementTagName(element) != "mailbox" || path.empty()) continue;
    // The message count reads Messages before messages and is 0 when neither yields an integer.
    folders.emplace_back(make_object("messages", firstIntField(element, {"Messages", "messages"}),
                                     "name", last_segment(path), "path", path));
  }
  return json::write(folders);
}

std::string processNoteUid(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  for (const json::Value& element : elements) {
    const json::Value* uid = element.find("UID");
    if (uid == nullptr) uid = element.find("uid");
    if (uid == nullptr) continue;
    // A string UID is returned as its raw text, and a number is written as JSON text, so 42 gives
    // 42. Any other kind moves the search on to the next element.
    if (uid->is_string()) return uid->as_string();
    if (uid->is_integer() || uid->is_float()) return json::write(*uid);
  }
  // An answer with no usable UID gives the empty string.
  return {};
}

}  // namespace tervalo::engine

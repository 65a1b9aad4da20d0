/*
 * Turns file-storage answers into JSON records. Each processor parses the element array, filters
 * the elements, maps members to a fixed record and writes it out, with no state shared between
 * calls. Both file listings hide names starting with "$" through is_listed_name, and both decide
 * directories through is_directory. Shared folders are grouped by the owner taken from names of
 * the form ~owner/path, giving one owner node per owner with its folder nodes as children. Only
 * processListFiles reorders its entries; the other processors keep the answer's order.
 */
#include "processors/file_processors.hpp"

#include <algorithm>
#include <map>
#include <vector>

#include "json/json_write.hpp"
#include "processors/base64_child.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"
#include "utils/number_text.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine {

namespace {

bool is_directory(const json::Value& element) {
  // An element is a directory either by its tag or by a type member, so either form is enough.
  return elementTagName(element) == "directory" || jsonStringField(element, "type") == "directory";
}

// Names beginning with "$" are the server's own bookkeeping, never shown as files.
bool is_listed_name(std::string_view name) {
  return !name.empty() && !name.starts_with('$');
}

// The member as an integer when it is decimal text; null otherwise, a JSON number included.
json::Value integer_text_or_null(const json::Value& element, std::string_view key) {
  const auto text = optionalStringField(element, key);
  if (!text) return nullptr;
  // Text that parse_int64 rejects also gives null, not zero.
  const auto value = parse_int64(*text);
  return value ? json::Value(*value) : json::Value(nullptr);
}

json::Object folder_node(std::string_view file_name, std::string_view owner,
                         std::string_view name) {
  // Every folder is reported collapsed and as having children, with an empty children array; its
  // path is the full ~owner name as given.
  return make_object("path", file_name, "name", name, "displayName", name, "type", "sharedFolder",
                     "owner", owner, "expanded", false, "hasChildren", true, "children",
                     json::Array{}, "isDirectory", true);
}

json::Object owner_node(std::string_view owner, json::Array folders) {
  // The display name is the owner up to its first "@": owner "x@y" gives "x", and an owner without
  // "@" stays whole.
  const std::string_view name = owner.substr(0, owner.find('@'));
  return make_object("path", "~" + std::string(owner), "name", name, "displayName", name, "type",
                     "sharedOwner", "owner", owner, "expanded", false, "hasChildren", true,
                     "children", std::move(folders), "isVirtual", true);
}

// The last non-empty segment of a path inside an owner's area; "Files" for the area itself.
std::string_view folder_name(std::string_view rest) {
  // Trailing slashes are skipped. For "/Docs/Reports/" the first segment is empty, the slash is
  // dropped and "Reports" is found. For "/" the only segment is empty and the loop ends, giving
  // "Files".
  while (!rest.empty()) {
    const std::size_t slash = rest.rfind('/');
    const std::string_view segment = rest.substr(slash == std::string_view::npos ? 0 : slash + 1);
    if (!segment.empty()) return segment;
    rest = rest.substr(0, slash);
  }
  return "Files";
}

}  // namespace

std::string processSharedFolders(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // std::map keeps the owners in ascending byte order; each group keeps the answer's order.
  std::map<std::string, json::Array, std::less<>> folders_by_owner;
  for (const json::Value& element : elements) {
    const std::string_view file_name = jsonStringField(element, "fileName");
    // Only names starting with "~" are shared items; all others are ignored.
    if (!file_name.starts_with('~')) continue;
    const std::string_view inside = file_name.substr(1);
    const std::size_t slash = inside.find('/');
    const std::string_view owner = inside.substr(0, slash);
    // For "~ann/Docs" the owner is "ann" and the rest is "/Docs". For "~ann" the rest becomes "/",
    // so the folder is named "Files".
    const std::string_view rest = slash == std::string_view::npos ? "/" : inside.substr(slash);
    folders_by_owner[std::string(owner)].emplace_back(
        folder_node(file_name, owner, folder_name(rest)));
  }
  json::Array owners;
  // Each owner's collected folders are moved into that owner's node; the map is not used
  // afterwards.
  for (auto& [owner, folders] : folders_by_owner) {
    owners.emplace_back(owner_node(owner, std::move(folders)));
  }
  return json::write(owners);
}

std::string processFileList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array entries;
  for (const json::Value& element : elements) {
    // The listing keeps the answer's order, unlike processListFiles, which sorts.
    const std::string_view name = firstStringField(element, {"name", "fileName"});
    if (!is_listed_name(name)) continue;
    entries.emplace_back(
        make_object("name", name, "type", is_directory(element) ? "directory" : "file", "size",
                    intField(element, "size"), "modified",
                    firstStringField(element, {"modified", "timeModified"}), "created",
                    textOrNull(optionalStringField(element, "created")), "mimeType",
                    textOrNull(optionalStringField(element, "mimeType"))));
  }
  return json::write(entries);
}

std::string processListFiles(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  struct Entry {
    bool directory;
    std::string sort_name;
    json::Object record;
  };
  std::vector<Entry> entries;
  for (const json::Value& element : elements) {
    const std::string_view name = firstStringField(element, {"fileName", "name"});
    if (!is_listed_name(name)) continue;
    const bool directory = is_directory(element);
    // A lowered copy of the name is the sort key, so "b" sorts after "A" regardless of case, while
    // the record keeps the name as given.
    entries.push_back({directory, to_lower_case(name),
                       make_object("name", name, "type", directory ? "directory" : "file",
                                   "isDirectory", directory, "size", intField(element, "size"),
                                   "modified", jsonStringField(element, "timeModified"))});
  }
  // Directories come before files, and within each group names are in byte order of the lowered
  // name. The stable sort keeps equal keys in the answer's order.
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    if (a.directory != b.directory) return a.directory;
    return a.sort_name < b.sort_name;
  });
  json::Array sorted;
  sorted.reserve(entries.size());
  for (Entry& entry : entries) sorted.emplace_back(std::move(entry.record));
  return json::write(sorted);
}

std::string processFileRead(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  const json::Value& root = rootElement(elements, {"fileRead", "fileData"});
  return json::write(make_object("content", firstStringField(root, {"_text", "data", "content"}),
                                 "size", firstIntField(root, {"size", "fileSize"}), "mimeType",
                                 textOrNull(optionalStringField(root, "mimeType"))));
}

std::string processFileDirInfo(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  const json::Value& root = rootElement(elements, {"fileDirInfo", "dirInfo"});
  return json::write(make_object("totalSize", firstIntField(root, {"totalSize", "size"}),
                                 "fileCount", firstIntField(root, {"fileCount", "files"}),
                                 "dirCount", firstIntField(root, {"dirCount", "directories"}),
                                 "quota", integer_text_or_null(root, "quota"), "used",
                                 integer_text_or_null(root, "used")));
}

std::string processFileLock(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  const json::Value& root = rootElement(elements, {"fileLock"}, "lockToken");
  return json::write(make_object("lockToken", firstStringField(root, {"lockToken", "token"}),
                                 "expires", firstStringField(root, {"expires", "expiry"})));
}

std::string processFileAttrRead(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  const json::Value& root = rootElement(elements, {"fileAttrRead", "attributes"});
  json::Object attributes;
  if (root.is_object()) {
    // Only text members whose names do not begin with "_" are copied, so _text, _children and
    // numeric members are left out. A root that is not an object gives {}.
    for (const auto& [name, value] : root.as_object()) {
      if (!name.starts_with('_') && value.is_string()) attributes.emplace(name, value);
    }
  }
  return json::write(attributes);
}

std::string processSkinFileList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array files;
  for (const json::Value& element : elements) {
    const std::string_view name = firstStringField(element, {"name", "fileName"});
    // Unlike the file listings, names beginning with "$" are kept; only empty names are dropped.
    if (name.empty()) continue;
    files.emplace_back(make_object("name", name, "size", intField(element, "size"), "modified",
                                   textOrNull(optionalStringField(element, "modified"))));
  }
  return json::write(files);
}

std::string processSkinFileRead(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // Returns raw text, not JSON. Within each element a base64 child is tried first, then _text,
  // then content; the first element with any of them wins, and with none the result is empty text.
  for (const json::Value& element : elements) {
    if (const auto text = base64ChildText(element)) return std::string(*text);
    if (const auto text = optionalStringField(element, "_text")) return std::string(*text);
    if (const auto text = optionalStringField(element, "content")) return std::string(*text);
  }
  return {};
}

}  // namespace tervalo::engine

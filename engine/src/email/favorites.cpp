/*
 * Converts the favourite-mailbox list between a JSON array of path strings and its XML dictionary
 * form. buildFavoritesXml escapes each path into a subKey element. parseFavoritesXml walks parsed
 * element JSON, which is either the list element itself or an array of top-level elements where
 * the list sits directly or under prefs, and gathers each subKey's key. Both read elements through
 * _tagName or _name and _children.
 */
#include "email/favorites.hpp"

#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "utils/xml_escape.hpp"

namespace tervalo::engine {

namespace {

// Returned for every failure as well as for an empty list, so callers cannot tell the two apart.
constexpr std::string_view empty_list = "<FavoriteMailboxesList/>";

// An element names itself with `_tagName`, or with `_name` when it has none.
std::string_view element_name(const json::Value& element) {
  const json::Value* name = element.find("_tagName");
  if (name == nullptr) name = element.find("_name");
  return name != nullptr && name->is_string() ? std::string_view(name->as_string())
                                              : std::string_view();
}

const json::Array& children_of(const json::Value& element) {
  // A shared empty array lets children_of return a reference even when _children is missing or not
  // an array.
  static const json::Array none;
  const json::Value* children = element.find("_children");
  return children != nullptr && children->is_array() ? children->as_array() : none;
}

void collect_paths(const json::Value& list, json::Array& paths) {
  for (const json::Value& entry : children_of(list)) {
    const json::Value* key = entry.find("key");
    // Entries named otherwise, or whose key is missing or not a string, are skipped without
    // failing the read.
    if (element_name(entry) == "subKey" && key != nullptr && key->is_string()) {
      paths.push_back(*key);
    }
  }
}

}  // namespace

std::string buildFavoritesXml(std::string_view paths_json) {
  const auto parsed = json::parse(paths_json);
  if (!parsed || !parsed->is_array()) return std::string(empty_list);
  std::string entries;
  for (const json::Value& path : parsed->as_array()) {
    // One non-string element discards the whole list rather than writing the paths seen so far.
    if (!path.is_string()) return std::string(empty_list);
    entries += "<subKey key=\"" + escapeXml(path.as_string()) + "\"/>";
  }
  if (entries.empty()) return std::string(empty_list);
  return "<FavoriteMailboxesList>" + entries + "</FavoriteMailboxesList>";
}

std::string parseFavoritesXml(std::string_view data_json) {
  const auto parsed = json::parse(data_json);
  json::Array paths;
  if (parsed && parsed->is_object()) {
    collect_paths(*parsed, paths);
  } else if (parsed && parsed->is_array()) {
    for (const json::Value& element : parsed->as_array()) {
      const std::string_view name = element_name(element);
      if (name == "FavoriteMailboxesList") {
        collect_paths(element, paths);
      } else if (name == "prefs") {
        for (const json::Value& preference : children_of(element)) {
          if (element_name(preference) == "FavoriteMailboxesList") collect_paths(preference, paths);
        }
      }
    }
  }
  // Paths are appended in document order across every matching list, and duplicates are kept.
  return json::write(paths);
}

}  // namespace tervalo::engine

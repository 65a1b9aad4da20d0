/*
 * Reads dataset answers from the parsed element array. The get path returns one value as raw JSON
 * of any kind, while the list and subset paths build arrays in the answer's order.
 */
#include "processors/dataset_processors.hpp"

#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

namespace {

// The first of the members present, in the order given, with its value of any kind.
json::Value first_member(const json::Value& element, std::initializer_list<std::string_view> keys) {
  // The first key that is present wins even when its value is empty; with none present the result
  // is JSON null.
  for (std::string_view key : keys) {
    if (const json::Value* member = element.find(key)) return *member;
  }
  return nullptr;
}

}  // namespace

std::string processDatasetGet(std::string_view data_json, std::string_view key) {
  const json::Array elements = parseElementArray(data_json);
  for (const json::Value& element : elements) {
    // An empty key matches the first element whatever its key. The value is written as JSON, so a
    // text value comes back quoted: {"name":"theme","_text":"dark"} gives "\"dark\"".
    if (key.empty() || firstStringField(element, {"key", "name"}) == key) {
      return json::write(first_member(element, {"value", "_text", "data"}));
    }
  }
  return "null";
}

std::string processDatasetList(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array entries;
  for (const json::Value& element : elements) {
    const std::string_view tag = elementTagName(element);
    // Elements that are neither keyed nor tagged entry or item are skipped. Unlike the get path,
    // the data member is never read here.
    const bool is_entry = element.find("key") != nullptr || element.find("name") != nullptr ||
                          tag == "entry" || tag == "item";
    if (!is_entry) continue;
    entries.emplace_back(make_object("key", firstStringField(element, {"key", "name"}), "modified",
                                     textOrNull(optionalStringField(element, "modified")), "value",
                                     first_member(element, {"value", "_text"})));
  }
  return json::write(entries);
}

std::string processDatasetSubsets(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array names;
  for (const json::Value& element : elements) {
    const std::string_view name = firstStringField(element, {"name", "_text"});
    // Elements whose name and text are both empty add nothing.
    if (!name.empty()) names.emplace_back(name);
  }
  return json::write(names);
}

}  // namespace tervalo::engine

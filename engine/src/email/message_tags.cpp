/*
 * Converts the "MessageTags" preference between the page's JSON label list and the server's nested
 * subKey dictionary. buildMessageTagsXml reads the labels strictly and writes one outer subKey per
 * editable label, keyed by its flag and holding "color" and "title" subKeys, with every text
 * XML-escaped. parseMessageTagsXml walks an element record with ElementLayout offsets and maps
 * each flag to its colour, passed through normalizeColor, and its title. normalizeColor expands
 * three-digit hex colours and supplies a grey for the empty text.
 */
#include "email/message_tags.hpp"

#include <optional>
#include <vector>

#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "utils/element_json.hpp"
#include "utils/xml_escape.hpp"

namespace tervalo::engine {

namespace {

constexpr std::string_view default_color = "#4B5563";

struct Label {
  std::string flag;
  std::string title;
  std::string color;
  bool editable = false;
};

// All four members must be present with the exact types; other members are ignored, and an empty
// title or colour is accepted.
std::optional<Label> read_label(const json::Value& value) {
  const json::Value* flag = value.find("flag");
  const json::Value* title = value.find("title");
  const json::Value* color = value.find("color");
  const json::Value* editable = value.find("editable");
  if (flag == nullptr || !flag->is_string() || title == nullptr || !title->is_string() ||
      color == nullptr || !color->is_string() || editable == nullptr || !editable->is_bool()) {
    return std::nullopt;
  }
  return Label{flag->as_string(), title->as_string(), color->as_string(), editable->as_bool()};
}

// Every label must be complete; one that is not makes the whole list unreadable.
std::optional<std::vector<Label>> read_labels(std::string_view labels_json) {
  const auto parsed = json::parse(labels_json);
  if (!parsed || !parsed->is_array()) return std::nullopt;
  std::vector<Label> labels;
  for (const json::Value& value : parsed->as_array()) {
    auto label = read_label(value);
    if (!label) return std::nullopt;
    labels.push_back(std::move(*label));
  }
  return labels;
}

// The first attribute named key decides: when it is not a string the result is nullopt without
// looking further.
std::optional<std::string> string_attribute(std::string_view text, const ElementLayout& element,
                                            std::string_view key) {
  for (const auto& [name, span] : element.attributes) {
    if (name != key) continue;
    json::Value value = attributeValue(text, span);
    if (!value.is_string()) return std::nullopt;
    return std::move(value.as_string());
  }
  return std::nullopt;
}

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only a to f are raised; digits pass unchanged, and callers check is_hex_digit first.
char to_capital(char c) {
  return c >= 'a' && c <= 'f' ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::string buildMessageTagsXml(std::string_view labels_json) {
  const auto labels = read_labels(labels_json);
  // An unreadable list gives "", the same as a list with no editable labels.
  if (!labels) return {};
  std::string xml;
  for (const Label& label : *labels) {
    // Built-in labels are not the user's to store.
    if (!label.editable || label.flag.empty()) continue;
    xml += "<subKey key=\"" + escapeXml(label.flag) + "\"><subKey key=\"color\">" +
           escapeXml(label.color) + "</subKey><subKey key=\"title\">" + escapeXml(label.title) +
           "</subKey></subKey>";
  }
  // No empty MessageTags element is written when no label qualifies.
  if (xml.empty()) return {};
  return "<MessageTags>" + xml + "</MessageTags>";
}

std::string parseMessageTagsXml(std::string_view element_json) {
  const auto root = parseElementJson(element_json);
  if (!root) return "{}";
  json::Object tags;
  // An element without children gives "{}"; entries that are not subKey or lack a string key are
  // skipped.
  for (std::size_t entry_start : root->children.value_or(std::vector<std::size_t>{})) {
    const ElementLayout entry = elementLayoutAt(element_json, entry_start);
    if (entry.tag_name != "subKey") continue;
    const auto flag = string_attribute(element_json, entry, "key");
    if (!flag) continue;
    json::Object tag;
    for (std::size_t value_start : entry.children.value_or(std::vector<std::size_t>{})) {
      const ElementLayout value = elementLayoutAt(element_json, value_start);
      if (value.tag_name != "subKey") continue;
      const auto key = string_attribute(element_json, value, "key");
      // A value element without text counts as the empty text, so an empty colour becomes the
      // default grey.
      const std::string text = value.text.value_or("");
      // key is an optional, and comparing nullopt with "color" or "title" is false, so subKeys
      // without a string key are ignored; a repeated color or title key overwrites the earlier
      // one.
      if (key == "color") {
        tag.insert_or_assign("color", normalizeColor(text));
      } else if (key == "title") {
        tag.insert_or_assign("title", text);
      }
    }
    // A repeated flag replaces the whole earlier entry, and a flag with no known subKeys maps to
    // {}.
    tags.insert_or_assign(*flag, std::move(tag));
  }
  return json::write(tags);
}

std::string normalizeColor(std::string_view color) {
  if (color.empty()) return std::string(default_color);
  // Exactly four characters are needed: "#a1f" becomes "#AA11FF", while "#aabbcc" and "red" are
  // returned unchanged, not capitalised.
  const bool shorthand = color.size() == 4 && color[0] == '#' && is_hex_digit(color[1]) &&
                         is_hex_digit(color[2]) && is_hex_digit(color[3]);
  if (!shorthand) return std::string(color);
  std::string full = "#";
  for (char digit : color.substr(1)) full.append(2, to_capital(digit));
  return full;
}

}  // namespace tervalo::engine

/*
 * Reads element records from JSON through a streaming reader and writes them back out.
 * readElementRecord walks the object's keys once, sends the three reserved keys to their own
 * readers (each allowed only once) and keeps every other key as an attribute holding its parsed
 * JSON value, while children recurse through readElementRecord itself. parseElementJson wraps one
 * such read and requires the text to end there. writeElementJson emits the same shape, also
 * recursing over children.
 */
#include "utils/element_record.hpp"

#include <algorithm>

#include "json/json_describe.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {

namespace {

constexpr std::string_view record_name = "struct ElementRecord";

// Sorts by key and keeps the last of any repeated key, as a map filled in text order would.
void order_attributes(std::vector<std::pair<std::string, json::Value>>& attributes) {
  // A stable sort keeps equal keys in text order, so the last of each run is the last one given;
  // for keys b, a, b' the order becomes a, b, b'.
  std::stable_sort(attributes.begin(), attributes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto kept = attributes.begin();
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    const auto next = std::next(it);
    // Skips every entry of a run of equal keys but its last, so for a, b, b' only a and b' are
    // moved forward.
    if (next != attributes.end() && next->first == it->first) continue;
    // Until an entry has been dropped, kept and it are the same entry, so the move is skipped
    // rather than moving an entry onto itself.
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  attributes.erase(kept, attributes.end());
}

// Answers true after consuming a null, and false when the next value is not null, which is then
// left unread for the caller.
json::Result<bool> read_null_or_begin(json::Reader& reader) {
  const auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  if (*token != json::Token::null) return false;
  if (auto ok = reader.read_null(); !ok) return std::unexpected(ok.error());
  return true;
}

json::Result<std::optional<std::string>> read_optional_text(json::Reader& reader) {
  const auto is_null = read_null_or_begin(reader);
  if (!is_null) return std::unexpected(is_null.error());
  if (*is_null) return std::optional<std::string>();
  auto text = reader.read_string();
  if (!text) return std::unexpected(text.error());
  return std::optional<std::string>(std::move(*text));
}

// Null gives an absent list, while an empty array gives a present but empty one.
json::Result<std::optional<std::vector<ElementRecord>>> read_optional_children(
    json::Reader& reader) {
  const auto is_null = read_null_or_begin(reader);
  if (!is_null) return std::unexpected(is_null.error());
  if (*is_null) return std::optional<std::vector<ElementRecord>>();
  if (auto ok = reader.begin_array(); !ok) return std::unexpected(ok.error());
  std::vector<ElementRecord> children;
  for (;;) {
    const auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    // Each child must itself be a complete record, so an error anywhere in a subtree fails the
    // whole read.
    auto child = readElementRecord(reader);
    if (!child) return std::unexpected(child.error());
    children.push_back(std::move(*child));
  }
  return std::optional<std::vector<ElementRecord>>(std::move(children));
}

}  // namespace

json::Result<ElementRecord> readElementRecord(json::Reader& reader) {
  if (auto ok = reader.begin_object(record_name); !ok) return std::unexpected(ok.error());
  ElementRecord record;
  bool seen_tag = false;
  bool seen_text = false;
  bool seen_children = false;
  // The second time a reserved key appears, the error is reported at the reader's current
  // position.
  const auto first_time = [&](bool& seen, std::string_view name) -> json::Result<void> {
    if (seen) return std::unexpected(reader.error_here(json::duplicate_field(name)));
    seen = true;
    return {};
  };
  std::string_view key;
  for (;;) {
    const auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    if (key == "_tagName") {
      if (auto ok = first_time(seen_tag, "_tagName"); !ok) return std::unexpected(ok.error());
      if (auto ok = reader.read_string_into(record.tag_name); !ok)
        return std::unexpected(ok.error());
    } else if (key == "_text") {
      if (auto ok = first_time(seen_text, "_text"); !ok) return std::unexpected(ok.error());
      auto text = read_optional_text(reader);
      if (!text) return std::unexpected(text.error());
      record.text = std::move(*text);
    } else if (key == "_children") {
      if (auto ok = first_time(seen_children, "_children"); !ok) return std::unexpected(ok.error());
      auto children = read_optional_children(reader);
      if (!children) return std::unexpected(children.error());
      record.children = std::move(*children);
    } else {
      // key is only a view filled by next_key, so the record gets its own copy of the name.
      std::string name(key);
      auto value = json::read_value(reader);
      if (!value) return std::unexpected(value.error());
      record.attributes.emplace_back(std::move(name), std::move(*value));
    }
  }
  // Checked only after the loop because the keys may come in any order.
  if (!seen_tag) return std::unexpected(reader.error_here(json::missing_field("_tagName")));
  // Sorting after every key has been read lets a repeated attribute collapse wherever its copies
  // appear.
  order_attributes(record.attributes);
  return record;
}

json::Result<ElementRecord> parseElementJson(std::string_view text) {
  json::Reader reader(text);
  auto record = readElementRecord(reader);
  if (!record) return record;
  // finish rejects any text left over after the record.
  if (auto ok = reader.finish(); !ok) return std::unexpected(ok.error());
  return record;
}

void writeElementJson(std::string& out, const ElementRecord& element) {
  out += "{\"_tagName\":";
  json::append_string_literal(out, element.tag_name);
  // Absent text and children are left out rather than written as null, so a null that was read
  // comes back as a missing key.
  if (element.text) {
    out += ",\"_text\":";
    json::append_string_literal(out, *element.text);
  }
  if (element.children) {
    out += ",\"_children\":[";
    bool first = true;
    for (const ElementRecord& child : *element.children) {
      if (!first) out += ',';
      first = false;
      writeElementJson(out, child);
    }
    out += ']';
  }
  // Written after the reserved keys, in the order they are stored, which readElementRecord leaves
  // sorted by key.
  for (const auto& [key, value] : element.attributes) {
    out += ',';
    json::append_string_literal(out, key);
    out += ':';
    json::write_to(out, value);
  }
  out += '}';
}

}  // namespace tervalo::engine

/*
 * Reads the element form straight from JSON text with a streaming reader instead of building a
 * value tree. ElementScanner walks one element object. It reads _tagName, _text and _children
 * itself and records every other member as a ValueSpan of offsets. In check mode it also descends
 * into each child; in locate mode it only notes where each child starts. parseElementJson checks a
 * whole text once and reports each element to the visitor. elementLayoutAt and attributeValue
 * later re-read single elements and values from the stored offsets.
 */
#include "utils/element_json.hpp"

#include <algorithm>

#include "json/json_describe.hpp"
#include "json/json_parse.hpp"
#include "json/json_reader.hpp"

namespace tervalo::engine {

namespace {

// Passed to begin_object for every element object.
constexpr std::string_view record_name = "struct ElementRecord";

template <typename T>
std::unexpected<std::string> fail(const json::Result<T>& result) {
  // Carries another result's error into a result of a different type.
  return std::unexpected(result.error());
}

// Sorts by key and keeps the last of any repeated key, as a map filled in text order would.
void order_attributes(std::vector<std::pair<std::string, ValueSpan>>& attributes) {
  // stable_sort keeps the repeats of one key in text order, so the last of a run is the one
  // written last.
  std::stable_sort(attributes.begin(), attributes.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  auto kept = attributes.begin();
  for (auto it = attributes.begin(); it != attributes.end(); ++it) {
    const auto next = std::next(it);
    // Drops each entry followed by the same key. Keys b, a(1), a(2) sort to a(1), a(2), b and
    // leave a(2), b.
    if (next != attributes.end() && next->first == it->first) continue;
    if (kept != it) *kept = std::move(*it);
    ++kept;
  }
  attributes.erase(kept, attributes.end());
}

// Which reserved members an element has shown so far, so that a second occurrence is rejected.
struct ReservedMembers {
  bool tag = false;
  bool text = false;
  bool children = false;
};

// The reader reads a sub-text starting at base; offsets are reported in the whole text.
class ElementScanner {
 public:
  // Checking reads every child as an element; locating (for text already checked) only notes
  // where each child starts.
  enum class Mode { check, locate };

  // visit is held by reference, so the caller's visitor must outlive the scanner.
  ElementScanner(json::Reader& reader, std::size_t base, Mode mode, const ElementVisitor& visit)
      : reader_(reader), base_(base), mode_(mode), visit_(visit) {}

  json::Result<ElementLayout> element() {
    // Offset of the element's opening brace in the whole text; this is what the visitor receives.
    const auto start = value_start();
    if (!start) return fail(start);
    if (auto ok = reader_.begin_object(record_name); !ok) return fail(ok);
    ElementLayout layout;
    ReservedMembers seen;
    std::string_view key;
    for (;;) {
      const auto more = reader_.next_key(key);
      if (!more) return fail(more);
      if (!*more) break;
      if (key == "_tagName" || key == "_text" || key == "_children") {
        if (auto read = reserved_member(key, layout, seen); !read) return fail(read);
        continue;
      }
      std::string name(key);
      const auto span = skipped_value();
      if (!span) return fail(span);
      layout.attributes.emplace_back(std::move(name), *span);
    }
    // _text and _children may be absent, but _tagName may not. The error is reported at the
    // reader's position after the object.
    if (!seen.tag) return std::unexpected(reader_.error_here(json::missing_field("_tagName")));
    order_attributes(layout.attributes);
    // Runs after the children were read, so in check mode children are reported before their
    // parent. An empty visitor, as in locate mode, is skipped.
    if (visit_) visit_(*start, layout.tag_name);
    return layout;
  }

 private:
  // `_tagName`, `_text` or `_children`, each allowed once per element.
  json::Result<void> reserved_member(std::string_view key, ElementLayout& layout,
                                     ReservedMembers& members) {
    // Callers pass only the three reserved names, so the last branch stands for _children.
    bool& seen = key == "_tagName" ? members.tag : key == "_text" ? members.text : members.children;
    if (seen) return std::unexpected(reader_.error_here(json::duplicate_field(key)));
    seen = true;
    // _tagName has no null form, unlike _text and _children.
    if (key == "_tagName") return reader_.read_string_into(layout.tag_name);
    if (key == "_text") return optional_text(layout.text);
    return optional_children(layout.children);
  }

  // Positions the reader on the next value (past white space and a key's colon).
  json::Result<std::size_t> value_start() {
    const auto token = reader_.peek();
    if (!token) return fail(token);
    // The reader's offset is relative to its sub-text, so base_ is added: a sub-text starting at
    // 120 with the value at 5 gives 125.
    return base_ + reader_.offset();
  }

  json::Result<ValueSpan> skipped_value() {
    const auto begin = value_start();
    if (!begin) return fail(begin);
    if (auto ok = reader_.skip_value(); !ok) return fail(ok);
    // end is just past the value, so span_text(text, span) yields exactly the value's text.
    return ValueSpan{*begin, base_ + reader_.offset()};
  }

  json::Result<bool> null_value() {
    const auto token = reader_.peek();
    if (!token) return fail(token);
    // A non-null value is only peeked at and is left for the caller to read.
    if (*token != json::Token::null) return false;
    if (auto ok = reader_.read_null(); !ok) return fail(ok);
    return true;
  }

  json::Result<void> optional_text(std::optional<std::string>& text) {
    const auto is_null = null_value();
    if (!is_null) return fail(is_null);
    if (*is_null) {
      // A null _text is the same as no _text.
      text.reset();
      return {};
    }
    text.emplace();
    return reader_.read_string_into(*text);
  }

  json::Result<void> optional_children(std::optional<std::vector<std::size_t>>& children) {
    const auto is_null = null_value();
    if (!is_null) return fail(is_null);
    if (*is_null) {
      children.reset();
      return {};
    }
    if (auto ok = reader_.begin_array(); !ok) return fail(ok);
    children.emplace();
    for (;;) {
      const auto more = reader_.next_element();
      if (!more) return fail(more);
      if (!*more) break;
      const auto start = value_start();
      if (!start) return fail(start);
      // The start is recorded before the child is read, so layout.children lists offsets that
      // elementLayoutAt can use later.
      children->push_back(*start);
      if (mode_ == Mode::check) {
        if (auto child = element(); !child) return fail(child);
      } else if (auto skipped = reader_.skip_value(); !skipped) {
        return fail(skipped);
      }
    }
    return {};
  }

  json::Reader& reader_;
  std::size_t base_;
  Mode mode_;
  const ElementVisitor& visit_;
};

std::string_view span_text(std::string_view text, ValueSpan span) {
  return text.substr(span.begin, span.end - span.begin);
}

}  // namespace

json::Result<ElementLayout> parseElementJson(std::string_view text, const ElementVisitor& visit) {
  json::Reader reader(text);
  // Base 0, so offsets are positions in the given text.
  auto layout = ElementScanner(reader, 0, ElementScanner::Mode::check, visit).element();
  if (!layout) return layout;
  // After the root element, the reader's finish must also succeed, otherwise the whole text fails.
  if (auto ok = reader.finish(); !ok) return fail(ok);
  return layout;
}

// Re-reads the element at offset start of a text that parseElementJson accepted. Only that one
// element is read, and a read failure gives a default ElementLayout instead of an error.
ElementLayout elementLayoutAt(std::string_view text, std::size_t start) {
  json::Reader reader(text.substr(start));
  // An empty visitor, so re-reading reports nothing.
  const ElementVisitor none;
  // The text was accepted as a whole, so each of its elements reads again.
  return ElementScanner(reader, start, ElementScanner::Mode::locate, none)
      .element()
      .value_or(ElementLayout{});
}

json::Value attributeValue(std::string_view text, ValueSpan value) {
  // Reads only the value's own bytes. A value that fails to read gives a default json::Value.
  json::Reader reader(span_text(text, value));
  return json::read_value(reader).value_or(json::Value());
}

}  // namespace tervalo::engine

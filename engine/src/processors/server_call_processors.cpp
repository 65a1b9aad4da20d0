/*
 * Converts the element arrays the server sends for script runs, command-line executions and URL
 * retrievals into JSON text. Each function parses data_json with parseElementArray and reads the
 * elements through the shared accessors. Nothing is kept between calls.
 */
#include "processors/server_call_processors.hpp"

#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/base64.hpp"
#include "utils/json_object.hpp"
#include "utils/utf8.hpp"

namespace tervalo::engine {

namespace {

// The base64 body as text when it decodes to UTF-8; otherwise the base64 text as received.
std::string response_body(const json::Value& base64_element) {
  const std::string_view encoded = elementText(base64_element);
  auto decoded = decode_base64_lenient(encoded);
  // Decoding fails on a character outside the base64 alphabet, and decoded bytes need not be
  // UTF-8. In either case the text is returned still encoded, so binary bodies stay base64.
  if (decoded && is_valid_utf8(*decoded)) return std::move(*decoded);
  return std::string(encoded);
}

}  // namespace

std::string processRunScript(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Object merged;
  for (const json::Value& element : elements) {
    if (!element.is_object()) continue;
    for (const auto& [name, value] : element.as_object()) {
      // Members starting with "_" are left out, which drops the element's tag, text and children.
      // insert_or_assign lets a later element overwrite an earlier one's member of the same name:
      // {a:1} then {a:2} gives {a:2}.
      if (!name.starts_with('_')) merged.insert_or_assign(name, value);
    }
  }
  return json::write(merged);
}

std::string processCliExecute(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  std::string_view output;
  if (!elements.empty()) {
    const json::Value& first = elements.front();
    // Only the first element is read. "_text" wins over "output", which wins over "result", and
    // the output is empty when none of them gives a value.
    output = optionalStringField(first, "_text")
                 .value_or(optionalStringField(first, "output")
                               .value_or(optionalStringField(first, "result").value_or("")));
  }
  std::string out;
  json::append_string_literal(out, output);
  return out;
}

std::string processHttpCallResponse(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // Under the retrievedURL root, the first child tagged base64 supplies the body. Without such a
  // child, the root's own text is the body.
  const json::Value& root = rootElement(elements, {"retrievedURL"});
  const json::Value* base64_element = nullptr;
  for (const json::Value& child : elementChildren(root)) {
    if (elementTagName(child) == "base64") {
      base64_element = &child;
      break;
    }
  }
  return json::write(make_object(
      "body",
      base64_element != nullptr ? response_body(*base64_element) : std::string(elementText(root)),
      "responseCode", intField(root, "responseCode"), "responseText",
      jsonStringField(root, "responseText")));
}

}  // namespace tervalo::engine

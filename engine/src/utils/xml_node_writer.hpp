#pragma once
#include <string>
#include <string_view>

namespace tervalo::engine {

// Writes an element tree as XML: string attributes in key order (other kinds are left out),
// escaped text, children in order, "/>" for an element without text and children. No
// declaration, indentation or line breaks. An element or attribute whose name is no XML name
// is left out. The empty text when node_json is not a readable element.
std::string serializeXmlNode(std::string_view node_json);

}  // namespace tervalo::engine

#pragma once
#include <string>
#include <string_view>

namespace tervalo::engine {

// The first element, depth first in document order (an element before its children, each
// child's subtree before the next child), whose tag equals tag byte for byte, as JSON in the
// element form; "null" when none matches or node_json is not a readable element.
std::string findNode(std::string_view node_json, std::string_view tag);

}  // namespace tervalo::engine

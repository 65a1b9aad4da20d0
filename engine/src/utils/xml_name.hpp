#pragma once
#include <string_view>

namespace tervalo::engine {

// Whether the text is an XML name (letters, digits and "-", "." "_" ":" with the non-ASCII
// ranges of the XML standard, not starting with a digit, "-" or "."). The XML writers put
// element and attribute names from their input only through this check, so no name can close
// a tag, add an attribute or start other markup.
bool is_xml_name(std::string_view text);

}  // namespace tervalo::engine

#pragma once
#include <string>
#include <string_view>

namespace tervalo::engine {

// Escapes the five XML special characters (& < > " ') as entities, the ampersand first so
// the entities are not escaped again. Every XML text the engine builds goes through this.
std::string escapeXml(std::string_view s);

// The same but the apostrophe stays: the vCard writers keep it, and it needs no escape in
// element text or in an attribute value quoted with double quotes.
std::string escape_xml_keeping_apostrophe(std::string_view s);

}  // namespace tervalo::engine

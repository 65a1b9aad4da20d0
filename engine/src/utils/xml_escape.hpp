#pragma once
#include <string>
#include <string_view>

namespace tervalo::engine {

// Escapes the five XML special characters (& < > " ') as entities, the ampersand first so
// the entities are not escaped again. Every XML text the engine builds goes through this.
std::string escapeXml(std::string_view s);

}  // namespace tervalo::engine

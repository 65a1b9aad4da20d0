#pragma once
#include <string>
#include <string_view>

namespace tervalo::engine {

// Keeps ASCII letters, digits, "-", "." and "_"; every other character becomes one "_",
// unless the result already ends with "_" (so runs collapse). Works on characters, so a
// multi-byte UTF-8 character gives a single "_".
std::string sanitizeFilename(std::string_view name);

}  // namespace tervalo::engine

#pragma once
// Answers that carry a file or a picture put it in a `base64` child element; the processors
// that hand such content on read it from there.
#include <optional>
#include <string_view>

#include "json/json_value.hpp"

namespace tervalo::engine {

// The text of the element's first `base64` child that has text; nullopt when none has.
std::optional<std::string_view> base64ChildText(const json::Value& element);

}  // namespace tervalo::engine

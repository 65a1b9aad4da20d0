#pragma once
// Field writers for the value forms the page receives: each adds one key to an object being
// built. The object keeps its keys in ascending byte order, whatever the order of the calls.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"

namespace tervalo {

void write_text_field(json::Object& object, std::string_view key, std::string_view text);
// The key "size", a byte count.
void write_size_field(json::Object& object, std::uint64_t size);
// A message count such as "total" or "unseen".
void write_count_field(json::Object& object, std::string_view key, std::uint32_t count);
// The key "flags", the flag names in order.
void write_flags_field(json::Object& object, const std::vector<std::string>& flags);
void write_has_attachments_field(json::Object& object, bool has_attachments);

}  // namespace tervalo

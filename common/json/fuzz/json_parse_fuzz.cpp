// libFuzzer target: whatever parse() accepts must write to text that parses back to the same
// value and writes to the same text again; skip_value() must accept and refuse the same
// documents as parse() (apart from duplicate keys, which only parse() refuses); every error must
// end with its position.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "json/json_describe.hpp"
#include "json/json_parse.hpp"
#include "json/json_reader.hpp"
#include "json/json_write.hpp"

namespace {

bool ends_with_position(const std::string& error) {
  const std::size_t at = error.rfind(" at line ");
  if (at == std::string::npos) return false;
  const std::size_t column = error.find(" column ", at);
  if (column == std::string::npos) return false;
  for (std::size_t i = column + 8; i < error.size(); ++i) {
    if (error[i] < '0' || error[i] > '9') return false;
  }
  return column + 8 < error.size();
}

void touch_descriptions(const tervalo::json::Value& value) {
  (void)tervalo::json::describe(value);
  if (value.is_array()) {
    for (const auto& element : value.as_array()) touch_descriptions(element);
  } else if (value.is_object()) {
    for (const auto& [key, member] : value.as_object()) touch_descriptions(member);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto value = tervalo::json::parse(text);

  tervalo::json::Reader reader(text);
  auto skipped = reader.skip_value();
  const bool skip_ok = skipped.has_value() && reader.finish().has_value();

  if (!value) {
    if (!ends_with_position(value.error())) std::abort();
    const bool duplicate = value.error().rfind("duplicate key `", 0) == 0;
    if (skip_ok && !duplicate) std::abort();
    return 0;
  }
  if (!skip_ok) std::abort();

  const std::string written = tervalo::json::write(*value);
  auto again = tervalo::json::parse(written);
  if (!again) std::abort();
  if (!(*again == *value)) std::abort();
  if (tervalo::json::write(*again) != written) std::abort();
  touch_descriptions(*value);
  return 0;
}

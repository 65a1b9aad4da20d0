// Feeds arbitrary text to the engine's JSON readers and to every built export: nothing may
// crash, trip a sanitizer or leak. The first byte picks the target; the rest is split at NUL
// bytes into the arguments (numeric arguments take the leading bytes of their piece).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "export_dispatch.hpp"
#include "json/json_parse.hpp"
#include "processors/processor_frame.hpp"
#include "utils/element_json.hpp"

namespace {

using namespace tervalo::engine;

std::vector<std::string_view> split_arguments(std::string_view rest, std::size_t count) {
  std::vector<std::string_view> pieces;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = i + 1 == count ? std::string_view::npos : rest.find('\0');
    pieces.push_back(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return pieces;
}

std::int64_t number_from(std::string_view piece) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < piece.size() && i < 4; ++i) {
    value = (value << 8) | static_cast<unsigned char>(piece[i]);
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const std::vector<ExportSignature> exports = built_exports();
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t target = data[0] % (exports.size() + 1);
  if (target == exports.size()) {
    (void)tervalo::json::parse(rest);
    (void)parseElementJson(rest);
    (void)parseElementArray(rest);
    return 0;
  }
  const ExportSignature& signature = exports[target];
  const std::vector<std::string_view> pieces = split_arguments(rest, signature.kinds.size());
  std::vector<ExportArgument> arguments;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (signature.kinds[i] == ArgumentKind::text) {
      arguments.emplace_back(std::string(pieces[i]));
    } else {
      arguments.emplace_back(number_from(pieces[i]));
    }
  }
  (void)call_export(signature.name, arguments);
  return 0;
}

#pragma once
// Calls a built export by its name with arguments of the kinds the page passes. Native tests
// and the fuzz target use it to drive exactly the operations the wasm module offers, with the
// same fixture tables as the Node tests of the module.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tervalo::engine {

using ExportArgument = std::variant<std::string, std::int64_t>;
// monostate: the export answers nothing.
using ExportResult = std::variant<std::monostate, std::string, bool, std::uint32_t>;

enum class ArgumentKind { text, number };

struct ExportSignature {
  std::string_view name;
  std::vector<ArgumentKind> kinds;
};

// nullopt when no built export has that name or the arguments do not fit its signature.
std::optional<ExportResult> call_export(std::string_view name,
                                        std::span<const ExportArgument> args);

std::vector<ExportSignature> built_exports();

}  // namespace tervalo::engine

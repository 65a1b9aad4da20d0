/*
 * Typed reads of a command's named arguments. Every accessor looks the key up through slot, which
 * answers one shared empty Slot for any unknown key. The required accessors then demand a type
 * with std::get, while the optional ones test for it with std::get_if and answer nullopt
 * otherwise.
 */
#include "commands/command.hpp"

namespace tervalo {

const CommandArgs::Slot& CommandArgs::slot(std::string_view key) const {
  // One shared default Slot is returned for every missing key; as a function-local static it lives
  // for the whole program, so the returned reference never dangles.
  static const Slot absent;
  auto it = slots_.find(key);
  return it == slots_.end() ? absent : it->second;
}

const std::string& CommandArgs::text(std::string_view key) const {
  // std::get throws if the slot holds any other alternative; optional_text is the non-throwing way
  // to read a string.
  return std::get<std::string>(slot(key));
}

std::optional<std::string> CommandArgs::optional_text(std::string_view key) const {
  const Slot& s = slot(key);
  if (const auto* text = std::get_if<std::string>(&s)) return *text;
  return std::nullopt;
}

const std::vector<std::string>& CommandArgs::text_list(std::string_view key) const {
  return std::get<std::vector<std::string>>(slot(key));
}

std::optional<std::uint32_t> CommandArgs::optional_whole(std::string_view key) const {
  const Slot& s = slot(key);
  if (const auto* number = std::get_if<std::uint32_t>(&s)) return *number;
  return std::nullopt;
}

const json::Value& CommandArgs::value(std::string_view key) const {
  return std::get<json::Value>(slot(key));
}

}  // namespace tervalo

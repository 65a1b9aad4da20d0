/*
 * Each name is mapped in order: an exact, case-sensitive match of a system flag's bare name gets
 * its backslash form, any other name passes unchanged, and each result must pass imap::is_flag
 * before it is kept, so one bad name fails the whole list.
 */
#include "bridge/imap_adapter/operations/message_flags.hpp"

#include <array>
#include <string_view>
#include <utility>

#include "net/imap/imap_command_writer.hpp"

namespace tervalo {

std::expected<std::vector<std::string>, std::string> imap_flags_from_names(
    const std::vector<std::string>& names) {
  constexpr std::array<std::pair<std::string_view, std::string_view>, 5> system_flags = {{
      {"Seen", "\\Seen"},
      {"Answered", "\\Answered"},
      {"Flagged", "\\Flagged"},
      {"Deleted", "\\Deleted"},
      {"Draft", "\\Draft"},
  }};
  std::vector<std::string> flags;
  flags.reserve(names.size());
  for (const auto& name : names) {
    std::string flag = name;
    for (const auto& [system_name, system_flag] : system_flags) {
      // Because the match is case-sensitive, "seen" is not mapped and is then checked as a
      // keyword.
      if (name == system_name) flag = system_flag;
    }
    if (!imap::is_flag(flag)) return std::unexpected("invalid flag: " + name);
    flags.push_back(std::move(flag));
  }
  return flags;
}

}  // namespace tervalo

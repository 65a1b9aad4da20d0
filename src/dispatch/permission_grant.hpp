#pragma once
// Which of the window framework's own commands ("plugin:<plugin>|<command>") the page may call,
// and which addresses the opener may open. The program's own commands are not part of the grant.
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace tervalo {

struct PermissionGrant {
  std::string_view window_label;                       // the one window the grant is for
  std::span<const std::string_view> commands;          // "<plugin>|<command>", sorted
  std::span<const std::string_view> opener_url_scope;  // patterns; "*" stands for any text
};

// The grant of this program: the window "main", 90 framework commands, and the opener limited
// to mail, telephone and web addresses.
const PermissionGrant& permission_grant();

// A call the page may make, and where it goes.
struct ProgramCommandCall {};  // one of the program's commands (or an unknown name)
struct FrameworkCommandCall {
  std::string plugin;
  std::string command;
};
using CommandRoute = std::variant<ProgramCommandCall, FrameworkCommandCall>;

inline constexpr std::string_view kFrameworkCommandPrefix = "plugin:";

// Framework commands pass only when the grant lists them for `window_label` and the calling page
// is of the embedded origin; otherwise "Command <name> not allowed by ACL". Every other name is
// the program's and passes unchecked.
std::expected<CommandRoute, std::string> decide_command_access(const PermissionGrant& grant,
                                                               std::string_view window_label,
                                                               bool page_of_embedded_origin,
                                                               std::string_view name);

// The opener opens an address only when one of the scope's patterns matches all of it;
// otherwise "Not allowed to open url <url>".
std::expected<void, std::string> check_opener_url(const PermissionGrant& grant,
                                                  std::string_view url);

}  // namespace tervalo

/*
 * Decides which page calls may reach the window framework by checking a fixed, sorted list of
 * "<plugin>|<command>" addresses. Matching uses binary search, together with the window label and
 * an origin flag. Names without the "plugin:" prefix pass through as program calls. Opener
 * addresses are checked against star patterns by a backtracking glob matcher.
 */
#include "dispatch/permission_grant.hpp"

#include <algorithm>
#include <array>

namespace tervalo {
namespace {

// Sorted in byte order for the binary search below.
constexpr std::array<std::string_view, 90> kGrantedCommands = {
    "app|bundle_type",
    "app|framework_version",
    "app|identifier",
    "app|name",
    "app|register_listener",
    "app|remove_listener",
    "app|version",
    "event|emit",
    "event|emit_to",
    "event|listen",
    "event|unlisten",
    "image|from_bytes",
    "image|from_path",
    "image|new",
    "image|rgba",
    "image|size",
    "menu|append",
    "menu|create_default",
    "menu|get",
    "menu|insert",
    "menu|is_checked",
    "menu|is_enabled",
    "menu|items",
    "menu|new",
    "menu|popup",
    "menu|prepend",
    "menu|remove",
    "menu|remove_at",
    "menu|set_accelerator",
    "menu|set_as_app_menu",
    "menu|set_as_help_menu_for_nsapp",
    "menu|set_as_window_menu",
    "menu|set_as_windows_menu_for_nsapp",
    "menu|set_checked",
    "menu|set_enabled",
    "menu|set_icon",
    "menu|set_text",
    "menu|text",
    "opener|open_url",
    "opener|reveal_item_in_dir",
    "path|basename",
    "path|dirname",
    "path|extname",
    "path|is_absolute",
    "path|join",
    "path|normalize",
    "path|resolve",
    "path|resolve_directory",
    "resources|close",
    "tray|get_by_id",
    "tray|new",
    "tray|remove_by_id",
    "tray|set_icon",
    "tray|set_icon_as_template",
    "tray|set_menu",
    "tray|set_show_menu_on_left_click",
    "tray|set_temp_dir_path",
    "tray|set_title",
    "tray|set_tooltip",
    "tray|set_visible",
    "webview|get_all_webviews",
    "webview|internal_toggle_devtools",
    "webview|webview_position",
    "webview|webview_size",
    "window|available_monitors",
    "window|current_monitor",
    "window|cursor_position",
    "window|get_all_windows",
    "window|inner_position",
    "window|inner_size",
    "window|internal_toggle_maximize",
    "window|is_always_on_top",
    "window|is_closable",
    "window|is_decorated",
    "window|is_enabled",
    "window|is_focused",
    "window|is_fullscreen",
    "window|is_maximizable",
    "window|is_maximized",
    "window|is_minimizable",
    "window|is_minimized",
    "window|is_resizable",
    "window|is_visible",
    "window|monitor_from_point",
    "window|outer_position",
    "window|outer_size",
    "window|primary_monitor",
    "window|scale_factor",
    "window|theme",
    "window|title",
};

// Each pattern ends in a star, so any text beginning with one of these exact, case-sensitive
// schemes matches.
constexpr std::array<std::string_view, 4> kOpenerUrlScope = {"mailto:*", "tel:*", "http://*",
                                                             "https://*"};

// Glob match where "*" stands for any text (also none) and every other character for itself.
bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t star = std::string_view::npos;
  // `star` remembers the last star seen in the pattern, and `resume` remembers the text position
  // that star currently swallows up to.
  std::size_t resume = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && pattern[p] == text[t]) {
      ++p;
      ++t;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  // With empty text the loop never runs, so a pattern that does not consist only of stars fails;
  // this is why "" is refused.
  return p == pattern.size();
}

std::string not_allowed_by_acl(std::string_view name) {
  return "Command " + std::string(name) + " not allowed by ACL";
}

}  // namespace

// Built once on first use; its spans view the namespace-scope arrays, which live for the whole
// program.
const PermissionGrant& permission_grant() {
  static const PermissionGrant grant{"main", kGrantedCommands, kOpenerUrlScope};
  return grant;
}

std::expected<CommandRoute, std::string> decide_command_access(const PermissionGrant& grant,
                                                               std::string_view window_label,
                                                               bool page_of_embedded_origin,
                                                               std::string_view name) {
  // The prefix check is case-sensitive, so any name not starting exactly with "plugin:" is routed
  // to the program's dispatcher without any check.
  if (!name.starts_with(kFrameworkCommandPrefix)) return ProgramCommandCall{};
  const std::string_view address = name.substr(kFrameworkCommandPrefix.size());
  // Relies on kGrantedCommands being sorted in std::string_view's byte order; an entry out of
  // order could make a listed command look unlisted.
  const bool listed = std::binary_search(grant.commands.begin(), grant.commands.end(), address);
  // All three conditions must hold: a listed address alone is refused in any window but the
  // granted one, or on a page not of the embedded origin.
  if (!listed || window_label != grant.window_label || !page_of_embedded_origin) {
    return std::unexpected(not_allowed_by_acl(name));
  }
  // Only listed addresses get here, and every listed one has a bar, so the split is well-formed;
  // for example, "app|version" becomes plugin "app" and command "version".
  const std::size_t bar = address.find('|');
  return FrameworkCommandCall{std::string(address.substr(0, bar)),
                              std::string(address.substr(bar + 1))};
}

std::expected<void, std::string> check_opener_url(const PermissionGrant& grant,
                                                  std::string_view url) {
  for (std::string_view pattern : grant.opener_url_scope) {
    if (glob_matches(pattern, url)) return {};
  }
  return std::unexpected("Not allowed to open url " + std::string(url));
}

}  // namespace tervalo

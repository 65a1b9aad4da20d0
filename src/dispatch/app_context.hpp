#pragma once
// The application context: fixed when the program is built, assembled once at start-up and
// read-only afterwards. It holds the identity, the default window icon, the embedded files and
// the permission grant.
#include <cstdint>
#include <string_view>
#include <vector>

#include "dispatch/permission_grant.hpp"
#include "embedded/embedded_file_table.hpp"

namespace tervalo {

// What the page learns through the framework's name, version and identifier queries.
struct AppIdentity {
  std::string_view product_name;
  std::string_view version;  // a semantic version: major.minor.patch
  // Also names the web view's profile folder, so local storage survives restarts.
  std::string_view identifier;
};

// 32 x 32 pixels, RGBA with 8 bits a channel, rows from the top.
struct WindowIcon {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;
};

struct AppContext {
  AppIdentity identity;
  WindowIcon default_window_icon;  // shown by every window that sets no icon of its own
  const EmbeddedFileTable* files = nullptr;
  const PermissionGrant* grant = nullptr;
};

const AppIdentity& app_identity();

// The two-coloured default icon: a blue square with a lighter band across it.
WindowIcon default_window_icon();

AppContext build_app_context(const EmbeddedFileTable& files);

}  // namespace tervalo

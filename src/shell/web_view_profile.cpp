#include "shell/web_view_profile.hpp"

#include <glib.h>
#include <glib/gstdio.h>

#include <cerrno>
#include <cstring>

namespace tervalo::shell {

std::string web_view_profile_folder(std::string_view identifier) {
  // GLib applies the XDG rule: $XDG_DATA_HOME when set and absolute, else ~/.local/share.
  return std::string(g_get_user_data_dir()) + "/" + std::string(identifier);
}

std::expected<WebKitNetworkSession*, std::string> open_web_view_profile(
    std::string_view identifier) {
  const std::string folder = web_view_profile_folder(identifier);
  const std::string data = folder + "/data";
  const std::string cache = folder + "/cache";
  for (const std::string& path : {data, cache}) {
    // The profile holds the user's session cookies and stored mail: private to the user.
    if (g_mkdir_with_parents(path.c_str(), 0700) != 0) {
      return std::unexpected("cannot create the web view profile folder " + path + ": " +
                             std::strerror(errno));
    }
  }
  return webkit_network_session_new(data.c_str(), cache.c_str());
}

}  // namespace tervalo::shell

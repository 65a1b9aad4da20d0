/*
 * Hands an address to GIO's default application for its scheme and reports GIO's own message on
 * failure; a prefix test picks out the addresses the window does not load itself.
 */
#include "shell/external_opener.hpp"

#include <gio/gio.h>

#include <array>

namespace tervalo::shell {

std::expected<void, std::string> open_with_default_handler(std::string_view url) {
  const std::string address(url);
  GError* error = nullptr;
  if (!g_app_info_launch_default_for_uri(address.c_str(), nullptr, &error)) {
    std::string text = error->message;
    g_error_free(error);
    return std::unexpected(std::move(text));
  }
  return {};
}

bool is_external_link(std::string_view url) {
  static constexpr std::array<std::string_view, 4> kSchemes = {"http://", "https://",
                                                               "mailto:", "tel:"};
  for (std::string_view scheme : kSchemes) {
    if (url.starts_with(scheme)) return true;
  }
  return false;
}

}  // namespace tervalo::shell

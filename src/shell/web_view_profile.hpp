#pragma once
// The web view's profile: local storage, IndexedDB, cookies and caches live in a folder named
// after the application identifier, so they survive restarts.
#include <webkit/webkit.h>

#include <expected>
#include <string>
#include <string_view>

namespace tervalo::shell {

// $XDG_DATA_HOME/<identifier> (else ~/.local/share/<identifier>), holding "data" and "cache".
std::string web_view_profile_folder(std::string_view identifier);

// A network session over the profile's folders, which are created (mode 0700) when missing.
std::expected<WebKitNetworkSession*, std::string> open_web_view_profile(
    std::string_view identifier);

}  // namespace tervalo::shell

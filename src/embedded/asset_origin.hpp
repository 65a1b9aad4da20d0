#pragma once
// The origin under which the web view loads the embedded application. The page, the request
// handler and the window agree on it; the command bridge answers only pages of this origin.
#include <string_view>

namespace tervalo {

inline constexpr std::string_view kAssetScheme = "tervalo";
inline constexpr std::string_view kAssetOrigin = "tervalo://localhost";
// The address the window opens.
inline constexpr std::string_view kStartPageUrl = "tervalo://localhost/index.html";

// True for an address of a document of the embedded origin ("tervalo://localhost" followed by
// the end, "/", "?" or "#").
bool is_asset_origin_url(std::string_view url);

}  // namespace tervalo

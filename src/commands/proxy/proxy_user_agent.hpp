#pragma once
// How the program names itself to servers on the page's proxied requests.
#include <string_view>

#include "net/http/http_request.hpp"

namespace tervalo {

inline constexpr std::string_view kProxyUserAgent = "TervaloDesktop/2.0";

void proxy_user_agent_header(http::HttpRequest& request);

}  // namespace tervalo

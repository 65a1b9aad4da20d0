#pragma once
// The proxy a request goes through, from the usual environment variables.
#include <string>
#include <string_view>

namespace tervalo::http {

struct ProxySettings {
  std::string proxy;     // empty: connect directly
  std::string no_proxy;  // hosts that go direct, in the environment's comma-separated form
};

// For "https": HTTPS_PROXY, https_proxy, then ALL_PROXY, all_proxy. For "http": HTTP_PROXY
// (ignored while REQUEST_METHOD is set, as in a CGI program where a request header could set it),
// http_proxy, then ALL_PROXY, all_proxy. NO_PROXY before no_proxy. Empty values count as unset.
ProxySettings proxy_settings_for_scheme(std::string_view scheme);

}  // namespace tervalo::http

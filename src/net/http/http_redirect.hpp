#pragma once
// How a request changes when a redirect is followed: method, body and headers by the status,
// credentials dropped once the host or port changes, and the Referer the next request carries.
#include <optional>
#include <string>
#include <vector>

#include "net/http/http_request.hpp"
#include "net/http/http_url.hpp"

namespace tervalo::http {

inline constexpr int kMaxRedirects = 10;

// One request of a call: the first one, or one that follows a redirect.
struct RequestHop {
  std::string method;
  HttpUrl url;
  std::vector<HttpHeader> headers;
  std::optional<std::string> body;
  // Once dropped, credentials stay dropped even if a later redirect returns to the first host.
  bool credentials_dropped = false;
};

// 301, 302, 303, 307 and 308 are followed when they carry a Location; nothing else is.
bool is_followed_redirect_status(long status);

RequestHop next_redirect_hop(const RequestHop& previous, long status, HttpUrl target);

}  // namespace tervalo::http

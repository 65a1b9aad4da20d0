#include "net/http/http_redirect.hpp"

#include <algorithm>
#include <initializer_list>
#include <string_view>

#include "util/ascii.hpp"

namespace tervalo::http {
namespace {

void drop_headers(std::vector<HttpHeader>& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const HttpHeader& header) {
    return std::any_of(names.begin(), names.end(), [&](std::string_view name) {
      return equals_ignoring_ascii_case(header.name, name);
    });
  });
}

void turn_into_get_without_body(RequestHop& hop) {
  hop.method = "GET";
  hop.body.reset();
  drop_headers(hop.headers,
               {"Content-Type", "Content-Length", "Content-Encoding", "Transfer-Encoding"});
}

// Same-origin redirects name the whole previous URL; towards another origin only the origin
// goes, so a query that holds a login never reaches a third party; from https to http nothing.
std::optional<std::string> referer_for(const HttpUrl& previous, const HttpUrl& next) {
  if (previous.is_https() && !next.is_https()) return std::nullopt;
  return previous.same_origin(next) ? previous.request_text() : previous.origin_text();
}

}  // namespace

bool is_followed_redirect_status(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

RequestHop next_redirect_hop(const RequestHop& previous, long status, HttpUrl target) {
  RequestHop next = previous;
  if (status == 303 || ((status == 301 || status == 302) && previous.method == "POST")) {
    turn_into_get_without_body(next);
  }
  if (!target.same_host_and_port(previous.url)) next.credentials_dropped = true;
  if (next.credentials_dropped) {
    drop_headers(next.headers,
                 {"Authorization", "Cookie", "Cookie2", "Proxy-Authorization", "WWW-Authenticate"});
  }
  drop_headers(next.headers, {"Referer"});
  if (auto referer = referer_for(previous.url, target)) {
    next.headers.push_back({"Referer", std::move(*referer)});
  }
  next.url = std::move(target);
  return next;
}

}  // namespace tervalo::http

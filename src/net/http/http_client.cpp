#include "net/http/http_client.hpp"

#include <mutex>

#include "net/http/curl_transfer.hpp"
#include "net/http/http_redirect.hpp"
#include "net/http/http_url.hpp"
#include "util/base64.hpp"

namespace tervalo::http {
namespace {

std::string url_error(std::string_view stage, const HttpUrl& url) {
  return std::string(stage) + " for url (" + url.display_text() + ")";
}

// A user name and password written into the URL travel as Basic authorization instead, so they
// fall under the rule that drops credentials when a redirect changes host.
void move_user_information_to_header(RequestHop& hop) {
  if (!hop.url.user() && !hop.url.password()) return;
  const std::string credentials =
      hop.url.user().value_or("") + ":" + hop.url.password().value_or("");
  hop.headers.push_back({"Authorization", "Basic " + base64_encode(credentials)});
}

}  // namespace

std::expected<HttpClient, std::string> build_http_client(std::chrono::milliseconds connect_timeout,
                                                         std::chrono::milliseconds total_timeout) {
  static std::once_flag global_init;
  static CURLcode global_init_result = CURLE_OK;
  std::call_once(global_init, [] { global_init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* handle = global_init_result == CURLE_OK ? curl_easy_init() : nullptr;
  if (handle == nullptr) return std::unexpected(std::string("error building the HTTP client"));
  return HttpClient(handle, connect_timeout, total_timeout);
}

std::expected<HttpResponse, std::string> HttpClient::send(const HttpRequest& request) {
  std::optional<HttpUrl> url = HttpUrl::parse(request.url());
  if (!url) return std::unexpected(std::string("error building request: invalid URL"));
  if (!url->is_fetchable() || request.has_forbidden_header_value()) {
    return std::unexpected(url_error("error building request", *url));
  }
  RequestHop hop{request.method(), std::move(*url), request.headers(), request.body()};
  move_user_information_to_header(hop);

  const auto deadline = std::chrono::steady_clock::now() + total_timeout_;
  for (int redirects = 0;; ++redirects) {
    const auto time_left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    auto outcome = perform_transfer(handle_.get(), hop, {connect_timeout_, time_left});
    if (!outcome) {
      return std::unexpected(url_error(outcome.error() == TransferFailure::reading_body
                                           ? "error reading response body"
                                           : "error sending request",
                                       hop.url));
    }
    if (!is_followed_redirect_status(outcome->status) || !outcome->redirect_url) {
      return HttpResponse{outcome->status, std::move(outcome->content_type),
                          std::move(outcome->body)};
    }
    std::optional<HttpUrl> target = HttpUrl::parse(*outcome->redirect_url);
    if (redirects == kMaxRedirects || !target || !target->is_fetchable()) {
      return std::unexpected(url_error("error following redirect", hop.url));
    }
    hop = next_redirect_hop(hop, outcome->status, std::move(*target));
  }
}

std::expected<HttpResponse, std::string> fetch_url_bytes(HttpClient& client, std::string_view url) {
  return client.send(HttpRequest("GET", std::string(url)));
}

}  // namespace tervalo::http

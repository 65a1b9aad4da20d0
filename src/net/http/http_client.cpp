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

// Limits are whole mebibytes; anything else is written in bytes.
std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMebibyte = std::size_t{1} << 20;
  if (bytes % kMebibyte == 0) return std::to_string(bytes / kMebibyte) + " MiB";
  return std::to_string(bytes) + " bytes";
}

std::string transfer_error(TransferFailure failure, std::size_t body_limit, const HttpUrl& url) {
  switch (failure) {
    case TransferFailure::body_too_large:
      return url_error("response body larger than " + size_text(body_limit), url);
    case TransferFailure::reading_body:
      return url_error("error reading response body", url);
    case TransferFailure::sending:
      break;
  }
  return url_error("error sending request", url);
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
                                                         std::chrono::milliseconds total_timeout,
                                                         std::size_t body_limit) {
  static std::once_flag global_init;
  static CURLcode global_init_result = CURLE_OK;
  std::call_once(global_init, [] { global_init_result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* handle = global_init_result == CURLE_OK ? curl_easy_init() : nullptr;
  if (handle == nullptr) return std::unexpected(std::string("error building the HTTP client"));
  return HttpClient(handle, connect_timeout, total_timeout, body_limit);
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
    auto outcome = perform_transfer(handle_.get(), hop, {connect_timeout_, time_left, body_limit_});
    if (!outcome) return std::unexpected(transfer_error(outcome.error(), body_limit_, hop.url));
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

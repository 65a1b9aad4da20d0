#pragma once
// The HTTP client the page's requests go through. One client is built per call and dropped with
// it, so no connection, cookie or other state passes from one call to the next.
//
// Every request carries Accept "*/*" and nothing else of the client's own: no Accept-Encoding
// (bodies arrive as the server sent them), no User-Agent, no cookie store. Redirects are followed
// up to ten per call. Proxies come from the environment; TLS verifies the chain and the host name.
// Error texts name the failing stage and the URL without its query or user information.
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <string>
#include <string_view>

#include "net/http/http_request.hpp"

namespace tervalo::http {

class HttpClient {
 public:
  // Sends the request and reads the whole response; the status is the caller's to judge.
  std::expected<HttpResponse, std::string> send(const HttpRequest& request);

 private:
  friend std::expected<HttpClient, std::string> build_http_client(
      std::chrono::milliseconds connect_timeout, std::chrono::milliseconds total_timeout,
      std::size_t body_limit);

  struct CurlDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
  };

  HttpClient(CURL* handle, std::chrono::milliseconds connect_timeout,
             std::chrono::milliseconds total_timeout, std::size_t body_limit)
      : handle_(handle),
        connect_timeout_(connect_timeout),
        total_timeout_(total_timeout),
        body_limit_(body_limit) {}

  std::unique_ptr<CURL, CurlDeleter> handle_;
  // Bounds each connection's set-up: TCP, a proxy tunnel, the TLS handshake.
  std::chrono::milliseconds connect_timeout_;
  // Runs from sending the first request to the last byte of the final body, redirects included.
  std::chrono::milliseconds total_timeout_;
  // The longest response body the client reads; a longer one fails the call.
  std::size_t body_limit_;
};

// The body limit keeps a hostile or broken server from filling the memory: the whole body is
// held, and then encoded again, before the page gets it.
std::expected<HttpClient, std::string> build_http_client(std::chrono::milliseconds connect_timeout,
                                                         std::chrono::milliseconds total_timeout,
                                                         std::size_t body_limit);

// A GET of the URL with no header of its own; the response whatever its status.
std::expected<HttpResponse, std::string> fetch_url_bytes(HttpClient& client, std::string_view url);

}  // namespace tervalo::http

#include "net/http/http_url.hpp"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "util/ascii.hpp"

namespace tervalo::http {
namespace {

struct CurlUrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using CurlUrl = std::unique_ptr<CURLU, CurlUrlDeleter>;

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* text = nullptr;
  if (curl_url_get(url, which, &text, flags) != CURLUE_OK || text == nullptr) return std::nullopt;
  std::string result(text);
  curl_free(text);
  return result;
}

}  // namespace

std::optional<HttpUrl> HttpUrl::parse(std::string_view text) {
  CurlUrl url(curl_url());
  if (!url) return std::nullopt;
  // The URL API wants a terminated string; a NUL inside the text makes it no URL at all.
  const std::string terminated(text);
  if (terminated.find('\0') != std::string::npos) return std::nullopt;
  if (curl_url_set(url.get(), CURLUPART_URL, terminated.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  HttpUrl parsed;
  parsed.scheme_ = part(url.get(), CURLUPART_SCHEME).value_or("");
  // Host names compare without regard to case.
  parsed.host_ = ascii_lowercase(part(url.get(), CURLUPART_HOST).value_or(""));
  parsed.port_ = part(url.get(), CURLUPART_PORT).value_or("");
  const std::string effective_port =
      part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT).value_or("0");
  parsed.effective_port_ = std::atoi(effective_port.c_str());
  parsed.path_ = part(url.get(), CURLUPART_PATH).value_or("/");
  parsed.query_ = part(url.get(), CURLUPART_QUERY);
  parsed.user_ = part(url.get(), CURLUPART_USER, CURLU_URLDECODE);
  parsed.password_ = part(url.get(), CURLUPART_PASSWORD, CURLU_URLDECODE);
  return parsed;
}

bool HttpUrl::is_fetchable() const {
  return (scheme_ == "http" || scheme_ == "https") && !host_.empty();
}

std::string HttpUrl::authority_text() const {
  return scheme_ + "://" + host_ + (port_.empty() ? "" : ":" + port_);
}

std::string HttpUrl::request_text() const {
  return authority_text() + path_ + (query_ ? "?" + *query_ : "");
}

std::string HttpUrl::display_text() const {
  return authority_text() + path_;
}

std::string HttpUrl::origin_text() const {
  return authority_text() + "/";
}

bool HttpUrl::same_host_and_port(const HttpUrl& other) const {
  return host_ == other.host_ && effective_port_ == other.effective_port_;
}

bool HttpUrl::same_origin(const HttpUrl& other) const {
  return scheme_ == other.scheme_ && same_host_and_port(other);
}

}  // namespace tervalo::http

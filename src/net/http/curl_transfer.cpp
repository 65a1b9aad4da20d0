#include "net/http/curl_transfer.hpp"

#include <cstdlib>
#include <memory>
#include <string_view>

#include "net/http/http_proxy_environment.hpp"
#include "util/ascii.hpp"

namespace tervalo::http {
namespace {

struct CurlListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListDeleter>;

// What arrives during one exchange. Interim responses (100 Continue) and a proxy's CONNECT answer
// come before the final head; each new status line starts the record again.
struct Reception {
  explicit Reception(std::size_t limit) : body_limit(limit) {}

  void start_response() {
    content_type.reset();
    head_complete = false;
    body.clear();
  }

  std::size_t body_limit;
  std::optional<std::string> content_type;
  bool head_complete = false;
  bool body_too_large = false;
  std::string body;
};

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

size_t on_header_line(char* data, size_t size, size_t count, void* user) {
  auto& reception = *static_cast<Reception*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    reception.start_response();
  } else if (line == "\r\n" || line == "\n") {
    reception.head_complete = true;
  } else if (!reception.content_type && starts_with_ignoring_ascii_case(line, "content-type:")) {
    reception.content_type = std::string(trim_blanks(line.substr(13)));
  }
  return size * count;
}

// A body beyond the limit ends the transfer: answering less than was given makes libcurl stop.
size_t on_body_data(char* data, size_t size, size_t count, void* user) {
  auto& reception = *static_cast<Reception*>(user);
  if (size * count > reception.body_limit - reception.body.size()) {
    reception.body_too_large = true;
    return 0;
  }
  reception.body.append(data, size * count);
  return size * count;
}

bool has_header(const RequestHop& hop, std::string_view name) {
  for (const auto& header : hop.headers) {
    if (equals_ignoring_ascii_case(header.name, name)) return true;
  }
  return false;
}

CurlList header_list(const RequestHop& hop) {
  curl_slist* list = nullptr;
  const auto append = [&list](const std::string& line) {
    list = curl_slist_append(list, line.c_str());
  };
  for (const auto& header : hop.headers) append(header.name + ": " + header.value);
  // libcurl would otherwise label a body as a form; a body here implies no Content-Type.
  if (hop.body && !has_header(hop, "Content-Type")) append("Content-Type:");
  append("Accept: */*");
  // No 100-continue round trip before large bodies.
  append("Expect:");
  return CurlList(list);
}

void set_method_and_body(CURL* handle, const RequestHop& hop) {
  if (hop.body) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(hop.body->size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, hop.body->data());
    if (hop.method != "POST") curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  } else if (hop.method == "GET") {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (hop.method == "POST") {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(0));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, "");
  } else {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, hop.method.c_str());
  }
}

// libcurl keeps to its built-in trust store; the OpenSSL variables that the rest of the program
// honours (and the tests use for their own authority) take its place when set.
void set_trust_store(CURL* handle) {
  if (const char* file = std::getenv("SSL_CERT_FILE"); file != nullptr && *file != '\0') {
    curl_easy_setopt(handle, CURLOPT_CAINFO, file);
  }
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir != nullptr && *dir != '\0') {
    curl_easy_setopt(handle, CURLOPT_CAPATH, dir);
  }
}

}  // namespace

std::expected<TransferOutcome, TransferFailure> perform_transfer(CURL* handle,
                                                                 const RequestHop& hop,
                                                                 const TransferLimits& limits) {
  if (limits.time_left.count() <= 0) return std::unexpected(TransferFailure::sending);
  curl_easy_reset(handle);
  const std::string url = hop.url.request_text();
  const ProxySettings proxy = proxy_settings_for_scheme(hop.url.scheme());
  const CurlList headers = header_list(hop);
  Reception reception(limits.body_limit);

  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                   static_cast<long>(limits.connect_timeout.count()));
  curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.time_left.count()));
  curl_easy_setopt(handle, CURLOPT_PROXY, proxy.proxy.c_str());
  if (!proxy.no_proxy.empty()) curl_easy_setopt(handle, CURLOPT_NOPROXY, proxy.no_proxy.c_str());
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
  set_trust_store(handle);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
  set_method_and_body(handle, hop);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, &on_header_line);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reception);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &on_body_data);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reception);
  // A body announced longer than the limit is refused before any of it is read.
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.body_limit));

  const CURLcode result = curl_easy_perform(handle);
  if (reception.body_too_large || result == CURLE_FILESIZE_EXCEEDED) {
    return std::unexpected(TransferFailure::body_too_large);
  }
  if (result != CURLE_OK) {
    return std::unexpected(reception.head_complete ? TransferFailure::reading_body
                                                   : TransferFailure::sending);
  }
  TransferOutcome outcome;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &outcome.status);
  char* redirect_url = nullptr;
  if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &redirect_url) == CURLE_OK &&
      redirect_url != nullptr) {
    outcome.redirect_url = redirect_url;
  }
  outcome.content_type = std::move(reception.content_type);
  outcome.body = std::move(reception.body);
  return outcome;
}

}  // namespace tervalo::http

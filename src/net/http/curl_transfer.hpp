#pragma once
// One HTTP exchange through libcurl: the request of one hop out, the whole response in. Redirects
// are not followed here; the client decides about them.
#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <expected>
#include <optional>
#include <string>

#include "net/http/http_redirect.hpp"

namespace tervalo::http {

struct TransferLimits {
  std::chrono::milliseconds connect_timeout;
  std::chrono::milliseconds time_left;  // of the call's total time-out
  std::size_t body_limit;               // the most bytes of a response body that are read
};

struct TransferOutcome {
  long status = 0;
  std::optional<std::string> content_type;
  // The absolute target of a Location header on a 3xx response.
  std::optional<std::string> redirect_url;
  std::string body;
};

// Where an exchange broke off: before the response head was complete, while reading the body, or
// at a body longer than the limit (announced or read).
enum class TransferFailure { sending, reading_body, body_too_large };

// The handle keeps its connections between hops of one call; every option is set afresh.
std::expected<TransferOutcome, TransferFailure> perform_transfer(CURL* handle,
                                                                 const RequestHop& hop,
                                                                 const TransferLimits& limits);

}  // namespace tervalo::http

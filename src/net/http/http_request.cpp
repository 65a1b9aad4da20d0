#include "net/http/http_request.hpp"

namespace tervalo::http {

bool is_allowed_header_value(std::string_view value) {
  for (char c : value) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

void HttpRequest::append_header(std::string name, std::string_view value) {
  if (!is_allowed_header_value(value)) {
    has_forbidden_header_value_ = true;
    return;
  }
  headers_.push_back({std::move(name), std::string(value)});
}

}  // namespace tervalo::http

#pragma once
// A request as the commands build it, and the response they get back.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::http {

struct HttpHeader {
  std::string name;
  std::string value;
};

class HttpRequest {
 public:
  HttpRequest(std::string method, std::string url)
      : method_(std::move(method)), url_(std::move(url)) {}

  // A value that HTTP does not allow (a line break or another control character) spoils the
  // request: sending it fails and nothing goes out, so a caller's text can never add a header.
  void append_header(std::string name, std::string_view value);
  // The bytes go out as they are, whatever the method; a body implies no Content-Type.
  void set_body(std::string body) { body_ = std::move(body); }

  const std::string& method() const { return method_; }
  const std::string& url() const { return url_; }
  const std::vector<HttpHeader>& headers() const { return headers_; }
  const std::optional<std::string>& body() const { return body_; }
  bool has_forbidden_header_value() const { return has_forbidden_header_value_; }

 private:
  std::string method_;
  std::string url_;
  std::vector<HttpHeader> headers_;
  std::optional<std::string> body_;
  bool has_forbidden_header_value_ = false;
};

struct HttpResponse {
  long status = 0;
  // The first Content-Type header of the final response, if it had one.
  std::optional<std::string> content_type;
  std::string body;
};

// Header values may hold visible characters, blanks, tabs and bytes from 0x80 up.
bool is_allowed_header_value(std::string_view value);

}  // namespace tervalo::http

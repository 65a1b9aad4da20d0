#pragma once
// A request URL taken apart once, so the client can send it without its user information, name
// it in error texts without query or credentials, and compare hosts across redirects.
#include <optional>
#include <string>
#include <string_view>

namespace tervalo::http {

class HttpUrl {
 public:
  // Any absolute URL that parses, whatever its scheme; nullopt when it does not parse.
  static std::optional<HttpUrl> parse(std::string_view text);

  // Only http and https URLs with a host are ever fetched.
  bool is_fetchable() const;

  const std::string& scheme() const { return scheme_; }
  bool is_https() const { return scheme_ == "https"; }
  // User name and password written before the host, percent-decoding undone.
  const std::optional<std::string>& user() const { return user_; }
  const std::optional<std::string>& password() const { return password_; }

  // What goes on the wire: no user information, no fragment.
  std::string request_text() const;
  // What error texts name: no user information, query or fragment, which may hold secrets.
  std::string display_text() const;
  // "scheme://host[:port]/".
  std::string origin_text() const;

  bool same_host_and_port(const HttpUrl& other) const;
  bool same_origin(const HttpUrl& other) const;

 private:
  std::string authority_text() const;

  std::string scheme_;
  std::string host_;
  std::string port_;  // as written; empty when the scheme's default applies
  int effective_port_ = 0;
  std::string path_;
  std::optional<std::string> query_;
  std::optional<std::string> user_;
  std::optional<std::string> password_;
};

}  // namespace tervalo::http

#pragma once
// SMTP replies (RFC 5321 section 4.2): one or more lines "ddd-text" ending with "ddd text",
// read from a byte stream as it arrives, and the extensions an EHLO reply announces.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::smtp {

struct Reply {
  int code = 0;
  std::vector<std::string> lines;  // the text of each line, without code and separator

  bool positive() const { return code >= 200 && code < 400; }
  // "550 5.1.1 no such user", the lines of a multi-line reply joined with a blank.
  std::string describe() const;
};

class ReplyReader {
 public:
  void feed(std::string_view bytes) { buffer_.append(bytes); }
  // The next complete reply, an error for a line that is no reply line, or nothing when more
  // bytes are needed.
  std::optional<std::expected<Reply, std::string>> next();

 private:
  std::string buffer_;
  std::size_t consumed_ = 0;
  std::optional<Reply> partial_;
};

// The service extensions of an EHLO reply (the lines after the greeting line).
class Extensions {
 public:
  explicit Extensions(const Reply& ehlo_reply);
  // Whether the keyword (letter case ignored) is announced, e.g. "STARTTLS" or "8BITMIME".
  bool has(std::string_view keyword) const;
  // Whether AUTH lists the mechanism (letter case ignored).
  bool offers_auth(std::string_view mechanism) const;

 private:
  std::vector<std::string> keywords_;
  std::vector<std::string> auth_mechanisms_;
};

}  // namespace tervalo::smtp

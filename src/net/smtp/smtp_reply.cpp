/*
 * Parses SMTP replies as bytes arrive and reads the extensions out of an EHLO reply. ReplyReader
 * collects lines up to each LF into a partial reply until a final line "ddd" or "ddd text" closes
 * it, and then drops those bytes from its buffer. Extensions splits each line after the greeting
 * into a keyword and, for AUTH, a list of mechanisms; both lookups ignore letter case.
 */
#include "net/smtp/smtp_reply.hpp"

#include <algorithm>
#include <sstream>

#include "util/ascii.hpp"

namespace tervalo::smtp {
namespace {

// Replies are short; a "line" this long means the peer is no SMTP server.
constexpr std::size_t kLongestLine = 64 * 1024;

}  // namespace

// Blank line texts are skipped. For example, {550, {"5.1.1 no such user"}} gives "550 5.1.1 no
// such user", and {250, {""}} gives "250".
std::string Reply::describe() const {
  std::string text = std::to_string(code);
  for (const auto& line : lines) {
    if (!line.empty()) text += " " + line;
  }
  return text;
}

std::optional<std::expected<Reply, std::string>> ReplyReader::next() {
  while (true) {
    // consumed_ marks the bytes whose lines are already in partial_. The buffer is trimmed only
    // when a reply completes.
    const std::size_t end = buffer_.find('\n', consumed_);
    if (end == std::string::npos) {
      // Only the unterminated tail counts toward the limit, so a long multi-line reply with short
      // lines passes.
      if (buffer_.size() - consumed_ > kLongestLine) {
        return std::unexpected(std::string("reply line too long"));
      }
      return std::nullopt;
    }
    std::string_view line(buffer_.data() + consumed_, end - consumed_);
    consumed_ = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

    const bool code_ok =
        line.size() >= 3 &&
        std::all_of(line.begin(), line.begin() + 3, [](char c) { return c >= '0' && c <= '9'; });
    // line[3] is read only when the line is longer than 3, because the || stops at the first true
    // test.
    const bool separator_ok = line.size() == 3 || line[3] == ' ' || line[3] == '-';
    if (!code_ok || !separator_ok) {
      return std::unexpected("malformed reply line: " + std::string(line.substr(0, 80)));
    }
    const int code = std::stoi(std::string(line.substr(0, 3)));
    // Every line of one reply must carry the same code; for example, "250-a" followed by "251 b"
    // is an error.
    if (partial_ && partial_->code != code) {
      return std::unexpected("reply code changed within a reply: " +
                             std::string(line.substr(0, 80)));
    }
    if (!partial_) partial_ = Reply{code, {}};
    // "250-8BITMIME" stores "8BITMIME", and a bare "250" stores an empty text.
    partial_->lines.emplace_back(line.size() > 4 ? line.substr(4) : std::string_view());

    if (line.size() == 3 || line[3] == ' ') {
      Reply reply = std::move(*partial_);
      partial_.reset();
      buffer_.erase(0, consumed_);
      consumed_ = 0;
      return reply;
    }
  }
}

Extensions::Extensions(const Reply& ehlo_reply) {
  // The first line greets; each further line is "KEYWORD [parameters]".
  for (std::size_t i = 1; i < ehlo_reply.lines.size(); ++i) {
    std::istringstream words(ehlo_reply.lines[i]);
    std::string keyword;
    // Blank lines are skipped. For "AUTH PLAIN LOGIN", the mechanisms are PLAIN and LOGIN, and
    // AUTH itself is also stored as a keyword.
    if (!(words >> keyword)) continue;
    if (equals_ignoring_ascii_case(keyword, "AUTH")) {
      std::string mechanism;
      while (words >> mechanism) auth_mechanisms_.push_back(mechanism);
    }
    keywords_.push_back(std::move(keyword));
  }
}

bool Extensions::has(std::string_view keyword) const {
  return std::any_of(keywords_.begin(), keywords_.end(), [&](const std::string& known) {
    return equals_ignoring_ascii_case(known, keyword);
  });
}

bool Extensions::offers_auth(std::string_view mechanism) const {
  return std::any_of(
      auth_mechanisms_.begin(), auth_mechanisms_.end(),
      [&](const std::string& known) { return equals_ignoring_ascii_case(known, mechanism); });
}

}  // namespace tervalo::smtp

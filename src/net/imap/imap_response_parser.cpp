#include "net/imap/imap_response_parser.hpp"

#include <algorithm>
#include <cctype>

#include "net/imap/imap_response_grammar.hpp"

namespace tervalo::imap {

namespace {

// A literal size with more digits than this cannot be real; the grammar reports it.
constexpr std::size_t max_literal_digits = 18;

// Handed-out bytes are dropped from the front of the buffer once they are this many and make up
// at least half of it, so that moving the rest down stays linear overall.
constexpr std::size_t compact_threshold = 64 * 1024;

// A buffer that held a large literal gives its memory back once it is empty.
constexpr std::size_t keep_capacity = 1024 * 1024;

bool starts_with_word_ignoring_case(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) != word[i]) return false;
  }
  return text.size() == word.size() || text[word.size()] == ' ' || text[word.size()] == '\r' ||
         text[word.size()] == '[';
}

bool is_status_word(std::string_view text) {
  for (std::string_view word : {"OK", "NO", "BAD", "BYE", "PREAUTH"}) {
    if (starts_with_word_ignoring_case(text, word)) return true;
  }
  return false;
}

}  // namespace

void ResponseParser::feed(std::string_view bytes) {
  buffer_.append(bytes);
}

std::optional<std::expected<Response, std::string>> ResponseParser::next() {
  while (scan_from_ < buffer_.size()) {
    auto line_end = buffer_.find("\r\n", scan_from_);
    if (line_end == std::string::npos) {
      // Keep a lone trailing CR in view: its LF may come with the next read.
      scan_from_ = std::max(line_start_, buffer_.size() - 1);
      return std::nullopt;
    }
    if (auto literal = literal_before(line_end)) {
      // Skip the literal's bytes unread, whether or not they are all here yet.
      line_start_ = scan_from_ = line_end + 2 + *literal;
      continue;
    }
    std::string_view response(buffer_.data() + response_start_, line_end + 2 - response_start_);
    auto parsed = parse_response(response);
    response_start_ = line_start_ = scan_from_ = line_end + 2;
    drop_handed_out_bytes();
    return parsed;
  }
  return std::nullopt;
}

std::optional<std::size_t> ResponseParser::literal_before(std::size_t line_end) const {
  if (line_end == line_start_ || buffer_[line_end - 1] != '}') return std::nullopt;
  auto position = line_end - 1;
  if (position > line_start_ && buffer_[position - 1] == '+') --position;
  auto digits_end = position;
  while (position > line_start_ && std::isdigit(static_cast<unsigned char>(buffer_[position - 1])))
    --position;
  auto digit_count = digits_end - position;
  if (digit_count == 0 || digit_count > max_literal_digits) return std::nullopt;
  if (position == line_start_ || buffer_[position - 1] != '{') return std::nullopt;
  if (!response_may_hold_literals(line_end)) return std::nullopt;
  std::size_t size = 0;
  for (auto i = position; i < digits_end; ++i) size = size * 10 + (buffer_[i] - '0');
  return size;
}

bool ResponseParser::response_may_hold_literals(std::size_t line_end) const {
  // Only the response's first line decides, and it is complete once any line end is known:
  // looking further would make the answer depend on how much of the stream has arrived.
  std::string_view response(buffer_.data() + response_start_, line_end - response_start_);
  auto first_line = response.substr(0, response.find("\r\n"));
  if (first_line.starts_with('+')) return false;
  if (first_line.starts_with("* ")) return !is_status_word(first_line.substr(2));
  auto tag_end = first_line.find(' ');
  if (tag_end == std::string_view::npos) return true;
  return !is_status_word(first_line.substr(tag_end + 1));
}

void ResponseParser::drop_handed_out_bytes() {
  if (response_start_ == buffer_.size()) {
    buffer_.clear();
    if (buffer_.capacity() > keep_capacity) buffer_.shrink_to_fit();
  } else if (response_start_ >= compact_threshold && response_start_ * 2 >= buffer_.size()) {
    buffer_.erase(0, response_start_);
  } else {
    return;
  }
  response_start_ = line_start_ = scan_from_ = 0;
}

}  // namespace tervalo::imap

#pragma once
// Turns the byte stream from an IMAP server into complete responses. Bytes are fed as they
// arrive, in pieces of any size; a response is handed out once all of it, literals included,
// has arrived. Each byte is scanned once, so literals of any size cost linear time.
#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "net/imap/imap_response.hpp"

namespace tervalo::imap {

class ResponseParser {
 public:
  void feed(std::string_view bytes);

  // The next complete response; nothing while more bytes are needed; the parser's message
  // for a response that does not parse (the bad response is dropped, later ones still come).
  std::optional<std::expected<Response, std::string>> next();

  // Bytes received but not yet handed out as a response.
  std::size_t buffered() const { return buffer_.size() - response_start_; }

 private:
  // The length of the literal announced by "{n}" just before `line_end`, if there is one.
  std::optional<std::size_t> literal_before(std::size_t line_end) const;
  // Whether the response starting at response_start_ may carry literals at all: status
  // responses and continuations are plain text, even if their text ends in "{5}".
  bool response_may_hold_literals(std::size_t line_end) const;
  void drop_handed_out_bytes();

  std::string buffer_;
  std::size_t response_start_ = 0;  // first byte of the response being assembled
  std::size_t line_start_ = 0;      // first byte of its current line (after a literal)
  std::size_t scan_from_ = 0;       // where the search for the line end continues
};

}  // namespace tervalo::imap

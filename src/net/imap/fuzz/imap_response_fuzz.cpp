// libFuzzer target for the response parser: no input may crash it, hang it or make it read
// outside its buffer, and the responses must not depend on how the bytes are split into reads.
// The first input byte chooses the read size; the rest is the server's byte stream.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "net/imap/imap_response_parser.hpp"

namespace {

// One line per response: its kind, or the parser's message. Enough to compare two runs.
std::vector<std::string> parse_in_pieces(std::string_view stream, std::size_t piece_size) {
  tervalo::imap::ResponseParser parser;
  std::vector<std::string> outline;
  for (std::size_t at = 0; at < stream.size(); at += piece_size) {
    parser.feed(stream.substr(at, piece_size));
    while (auto response = parser.next()) {
      if (!*response) {
        if (response->error().empty()) std::abort();
        outline.push_back("error: " + response->error());
      } else {
        outline.push_back("kind " + std::to_string((*response)->index()));
      }
    }
  }
  if (parser.buffered() > stream.size()) std::abort();
  return outline;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::size_t piece_size = 1 + data[0] % 64;
  std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  if (parse_in_pieces(stream, piece_size) != parse_in_pieces(stream, stream.size() + 1)) {
    std::abort();
  }
  return 0;
}

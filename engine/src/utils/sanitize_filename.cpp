/*
 * Makes a text usable as a file name by reading it character by character with Utf8Reader, so each
 * multi-byte character or stray byte is judged as one unit.
 */
#include "utils/sanitize_filename.hpp"

#include "utils/utf8.hpp"

namespace tervalo::engine {

namespace {

bool is_kept(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_';
}

}  // namespace

std::string sanitizeFilename(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (Utf8Reader reader(name); !reader.done();) {
    const char32_t c = reader.next();
    if (is_kept(c)) {
      out += static_cast<char>(c);
    } else if (out.empty() || out.back() != '_') {
      out += '_';
    }
  }
  return out;
}

}  // namespace tervalo::engine

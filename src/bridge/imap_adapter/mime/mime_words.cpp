#include "bridge/imap_adapter/mime/mime_words.hpp"

#include <gmime/gmime.h>

#include "bridge/imap_adapter/mime/gmime_library.hpp"

namespace tervalo {

std::string decode_mime_words(std::string_view text) {
  if (text.find("=?") == std::string_view::npos) return std::string(text);
  ensure_gmime_ready();
  // GMime decodes a header value the way its parser decodes a Subject header.
  const std::string value(text);
  char* decoded = g_mime_utils_header_decode_text(nullptr, value.c_str());
  if (decoded == nullptr) return value;
  std::string result(decoded);
  g_free(decoded);
  return result;
}

std::string format_mailbox_address(const std::optional<std::string>& name,
                                   const std::optional<std::string>& address) {
  const std::string bare = address.value_or("");
  if (!name) return bare;
  return *name + " <" + bare + ">";
}

}  // namespace tervalo

#include "bridge/imap_adapter/mime/mime_words.hpp"

#include <gmime/gmime.h>

#include <array>
#include <functional>

#include "bridge/imap_adapter/mime/gmime_library.hpp"

namespace tervalo {
namespace {

// GMime spends thousands of instructions on each encoded text, and a mailbox repeats the same
// ones again and again, the display names of its regular senders above all. Each thread keeps
// its latest decodings of short texts, one per slot, in the slot the text hashes to.
constexpr std::size_t kRecentSlots = 64;
constexpr std::size_t kLongestRemembered = 256;

struct Decoding {
  std::string text;
  std::string decoded;
};

std::string decode_with_gmime(const std::string& value) {
  ensure_gmime_ready();
  // GMime decodes a header value the way its parser decodes a Subject header.
  char* decoded = g_mime_utils_header_decode_text(nullptr, value.c_str());
  if (decoded == nullptr) return value;
  std::string result(decoded);
  g_free(decoded);
  return result;
}

}  // namespace

std::string decode_mime_words(std::string_view text) {
  if (text.find("=?") == std::string_view::npos) return std::string(text);
  if (text.size() > kLongestRemembered) return decode_with_gmime(std::string(text));
  thread_local std::array<Decoding, kRecentSlots> recent;
  Decoding& slot = recent[std::hash<std::string_view>{}(text) % kRecentSlots];
  if (slot.text != text) {
    std::string value(text);
    slot.decoded = decode_with_gmime(value);
    slot.text = std::move(value);
  }
  return slot.decoded;
}

std::string format_mailbox_address(const std::optional<std::string>& name,
                                   const std::optional<std::string>& address) {
  const std::string bare = address.value_or("");
  if (!name) return bare;
  return *name + " <" + bare + ">";
}

}  // namespace tervalo

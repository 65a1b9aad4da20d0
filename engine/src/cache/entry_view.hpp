#pragma once
// One cache entry as views of its field values: the shape in which an entry is read from JSON,
// laid out in a folder's storage, read back from it and written as JSON. The texts point into
// whatever holds them (the text being read, a built entry, a folder's arena) and live no longer.
#include <array>
#include <cstdint>
#include <string_view>

namespace tervalo::engine::cache {

// The entry's texts. The lists (toEmails, ccEmails, flags, labels) are held as their compact
// JSON array text: nothing but flags and labels ever looks inside them, and then rarely.
enum class Text : std::uint8_t {
  id,
  folder,
  uid,
  username,
  from,
  fromEmail,
  to,
  toEmails,
  cc,
  ccEmails,
  replyTo,
  subject,
  subjectLower,
  dateStr,
  flags,
  labels,
  priority,
  color,
  messageId,
  references,
  contentType,
  bodyText,
  count
};
inline constexpr std::size_t text_count = static_cast<std::size_t>(Text::count);

// The entry's booleans, one bit each.
enum class Mark : std::uint8_t {
  read,
  flagged,
  answered,
  forwarded,
  draft,
  junk,
  deleted,
  hasAttachment,
  isCalendarEvent,
  isSigned,
  bodyIndexed,
  hasBodyText,
};

constexpr std::uint32_t bit(Mark mark) {
  return 1u << static_cast<unsigned>(mark);
}
constexpr std::uint32_t bit(Text text) {
  return 1u << static_cast<unsigned>(text);
}

struct EntryView {
  std::array<std::string_view, text_count> texts{};
  // Texts that may hold characters JSON escapes (a quotation mark, a backslash, a control
  // character); the others are written between quotation marks as they are.
  std::uint32_t escaped = 0;
  std::uint32_t marks = 0;
  double date = 0;
  std::uint64_t size = 0;
  double cachedAt = 0;

  std::string_view operator[](Text text) const { return texts[static_cast<std::size_t>(text)]; }
  std::string_view& operator[](Text text) { return texts[static_cast<std::size_t>(text)]; }
  bool has(Mark mark) const { return (marks & bit(mark)) != 0; }
  void set(Mark mark, bool on) { marks = on ? marks | bit(mark) : marks & ~bit(mark); }
};

// Whether JSON writes the text with escapes.
bool needs_escaping(std::string_view text);

}  // namespace tervalo::engine::cache

#pragma once
// One cached message: the entry the cache stores per folder and key, what the cache search
// filters and sorts, and its JSON form in the cache file.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cache/entry_view.hpp"
#include "json/json_reader.hpp"

namespace tervalo::engine::cache {

// An entry as it is built from a raw message item.
struct EmailIndex {
  std::string id;
  std::string folder;
  std::string uid;
  std::string username;
  std::string from;
  std::string fromEmail;
  std::string to;
  std::vector<std::string> toEmails;
  std::string cc;
  std::vector<std::string> ccEmails;
  std::string replyTo;
  std::string subject;
  std::string subjectLower;
  double date = 0;
  std::string dateStr;
  std::uint64_t size = 0;
  std::vector<std::string> flags;
  bool read = false;
  bool flagged = false;
  bool answered = false;
  bool forwarded = false;
  bool draft = false;
  bool junk = false;
  bool deleted = false;
  std::vector<std::string> labels;
  std::string priority;
  std::string color;
  bool hasAttachment = false;
  std::string messageId;
  std::string references;
  std::string contentType;
  bool isCalendarEvent = false;
  bool isSigned = false;
  std::optional<std::string> bodyText;
  bool bodyIndexed = false;
  double cachedAt = 0;
};

// The texts of entries being read whose JSON form differs from their value (escaped texts,
// lists), kept for the views until the next entry is read.
struct EntryReadBuffers {
  std::array<std::string, text_count> texts;
};

// Reads one entry (every field required but bodyText; unknown keys ignored; a key twice fails).
// Unescaped texts are viewed in the reader's text, the others in buffers.
json::Result<void> read_entry(json::Reader& reader, EntryReadBuffers& buffers, EntryView& entry);

// The view of a built entry; its lists are written into lists as their JSON text.
EntryView view_of(const EmailIndex& entry, EntryReadBuffers& lists);

// The JSON text of an entry: an upper bound of its length, and the text written at out (which
// must have room for the bound); answers the end of what was written.
std::size_t entry_json_bound(const EntryView& entry);
char* write_entry_json(char* out, const EntryView& entry);
void append_entry_json(std::string& out, const EntryView& entry);

// Appends the JSON texts of the entries that each_entry(visit) passes to visit, separated by
// commas, with one allocation that leaves room for room_after more bytes. each_entry is called
// twice: once to measure, once to write.
template <class EachEntry>
void append_entries_json(std::string& out, EachEntry each_entry, std::size_t room_after = 0) {
  std::size_t bound = room_after;
  each_entry([&](const EntryView& entry) { bound += entry_json_bound(entry) + 1; });
  const std::size_t start = out.size();
  out.resize_and_overwrite(start + bound, [&](char* text, std::size_t) {
    char* at = text + start;
    bool first = true;
    each_entry([&](const EntryView& entry) {
      if (!first) *at++ = ',';
      first = false;
      at = write_entry_json(at, entry);
    });
    return static_cast<std::size_t>(at - text);
  });
}

}  // namespace tervalo::engine::cache

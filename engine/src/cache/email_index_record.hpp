#pragma once
// One cached message: the entry the cache stores per folder and UID, what the cache search
// filters and sorts, and its JSON form in the cache file.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json_reader.hpp"

namespace tervalo::engine::cache {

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

  // Lower-cased copies the text query searches, made once when the entry is stored so that a
  // search does not lower-case every entry again. Never written to the cache file.
  std::string fromLower;
  std::string toLower;
  std::string bodyLower;
};

// Reads one entry (every field required but bodyText; unknown keys ignored; a key twice fails)
// and fills its search copies.
json::Result<EmailIndex> read_email_index(json::Reader& reader);
void write_email_index(std::string& out, const EmailIndex& entry);

// Makes the lower-cased copies the search reads; call after from, to or bodyText changed.
void fill_search_fields(EmailIndex& entry);

}  // namespace tervalo::engine::cache

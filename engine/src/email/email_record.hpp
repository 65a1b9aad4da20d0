#pragma once
// The engine's message summary, `Email`, with its JSON writer and reader. Summaries are built
// from folder reports and read back by the thread operations and the cache.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "json/json_reader.hpp"
#include "json/json_result.hpp"

namespace tervalo::engine {

struct Email {
  std::string uid;
  std::string folder;
  std::string from;
  std::string to;
  std::optional<std::string> cc;
  std::optional<std::string> bcc;
  std::optional<std::vector<std::string>> toList;
  std::optional<std::vector<std::string>> ccList;
  std::optional<std::vector<std::string>> bccList;
  std::string subject;
  std::string date;
  std::uint64_t size = 0;
  std::vector<std::string> flags;
  bool hasAttachment = false;
  bool read = false;
  bool flagged = false;
};

// Fields in declared order, the optional ones left out when they have no value.
void writeEmail(std::string& out, const Email& email);

// The next value of the reader as an Email: the eleven plain fields are required, the five
// optional ones may be absent or null, other keys are skipped.
json::Result<Email> readEmail(json::Reader& reader);
// The same into email, reusing the capacity of its texts and lists: a long list of records
// read one after the other into one Email allocates almost nothing.
json::Result<void> readEmailInto(json::Reader& reader, Email& email);

// A JSON array of Email.
json::Result<std::vector<Email>> readEmailArray(json::Reader& reader);

}  // namespace tervalo::engine

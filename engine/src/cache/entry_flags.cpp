#include "cache/entry_flags.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace tervalo::engine::cache {

namespace {

constexpr std::array<std::string_view, 13> system_flags = {
    "Seen",    "Flagged", "Answered", "Redirected",      "Draft",      "Deleted",    "Junk",
    "Recent",  "MDNSent", "RECALL",   "$HasAttachment",  "Attachment", "$Attachment"};

bool has_flag(const std::vector<std::string>& flags, std::string_view flag) {
  return std::ranges::find(flags, flag) != flags.end();
}

}  // namespace

std::vector<std::string> entryLabels(const std::vector<std::string>& flags) {
  std::vector<std::string> labels;
  for (const std::string& flag : flags) {
    if (flag.starts_with('-') || std::ranges::find(system_flags, flag) != system_flags.end()) continue;
    labels.push_back(flag);
  }
  return labels;
}

void derive_flag_fields(EmailIndex& entry) {
  entry.read = has_flag(entry.flags, "Seen");
  entry.flagged = has_flag(entry.flags, "Flagged");
  entry.answered = has_flag(entry.flags, "Answered");
  entry.forwarded = has_flag(entry.flags, "Redirected");
  entry.draft = has_flag(entry.flags, "Draft");
  entry.junk = has_flag(entry.flags, "Junk");
  entry.deleted = has_flag(entry.flags, "Deleted");
  entry.labels = entryLabels(entry.flags);
}

}  // namespace tervalo::engine::cache

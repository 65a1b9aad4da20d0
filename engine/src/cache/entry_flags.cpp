/*
 * Turns an entry's flag strings into its seven mark booleans and its user labels. flag_marks sets
 * a Mark bit for each known flag it finds in the list. entryLabels keeps the flags that are not
 * system flags and do not begin with "-". derive_flag_fields writes both results into an
 * EmailIndex. Matching is exact and case-sensitive, so "seen" neither sets read nor counts as a
 * system flag.
 */
#include "cache/entry_flags.hpp"

#include <algorithm>
#include <array>
#include <string_view>

namespace tervalo::engine::cache {

namespace {

// Flags that are never labels; "Recent", "MDNSent", "RECALL" and the attachment flags are left out
// of labels even though they set no mark.
constexpr std::array<std::string_view, 13> system_flags = {
    "Seen",   "Flagged", "Answered", "Redirected",     "Draft",      "Deleted",    "Junk",
    "Recent", "MDNSent", "RECALL",   "$HasAttachment", "Attachment", "$Attachment"};

struct FlagMark {
  std::string_view flag;
  Mark mark;
};

// Each mark and the one flag that sets it; "Redirected" sets forwarded.
constexpr std::array<FlagMark, 7> flag_mark_table = {{{"Seen", Mark::read},
                                                      {"Flagged", Mark::flagged},
                                                      {"Answered", Mark::answered},
                                                      {"Redirected", Mark::forwarded},
                                                      {"Draft", Mark::draft},
                                                      {"Junk", Mark::junk},
                                                      {"Deleted", Mark::deleted}}};

}  // namespace

std::vector<std::string> entryLabels(const std::vector<std::string>& flags) {
  std::vector<std::string> labels;
  for (const std::string& flag : flags) {
    if (flag.starts_with('-') || std::ranges::find(system_flags, flag) != system_flags.end())
      continue;
    labels.push_back(flag);
  }
  return labels;
}

std::uint32_t flag_marks(const std::vector<std::string>& flags) {
  std::uint32_t marks = 0;
  for (const FlagMark& each : flag_mark_table) {
    // A flag repeated in the list sets its bit once: {"Seen","Work","Seen"} gives just
    // bit(Mark::read).
    if (std::ranges::find(flags, each.flag) != flags.end()) marks |= bit(each.mark);
  }
  return marks;
}

void derive_flag_fields(EmailIndex& entry) {
  const std::uint32_t marks = flag_marks(entry.flags);
  entry.read = (marks & bit(Mark::read)) != 0;
  entry.flagged = (marks & bit(Mark::flagged)) != 0;
  entry.answered = (marks & bit(Mark::answered)) != 0;
  entry.forwarded = (marks & bit(Mark::forwarded)) != 0;
  entry.draft = (marks & bit(Mark::draft)) != 0;
  entry.junk = (marks & bit(Mark::junk)) != 0;
  entry.deleted = (marks & bit(Mark::deleted)) != 0;
  entry.labels = entryLabels(entry.flags);
}

}  // namespace tervalo::engine::cache

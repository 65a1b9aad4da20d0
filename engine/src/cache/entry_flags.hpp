#pragma once
// What an entry's flags say: its read, flagged, ... marks and its user labels.
#include <cstdint>
#include <string>
#include <vector>

#include "cache/email_index_record.hpp"

namespace tervalo::engine::cache {

// The flags that are user labels: all but the system flags and those beginning with "-".
std::vector<std::string> entryLabels(const std::vector<std::string>& flags);

// The marks the flags decide (read, flagged, answered, forwarded, draft, junk, deleted): which
// of them the flags set, and all of them.
std::uint32_t flag_marks(const std::vector<std::string>& flags);
inline constexpr std::uint32_t flag_mark_bits =
    bit(Mark::read) | bit(Mark::flagged) | bit(Mark::answered) | bit(Mark::forwarded) |
    bit(Mark::draft) | bit(Mark::junk) | bit(Mark::deleted);

// Sets read, flagged, answered, forwarded, draft, junk, deleted and labels from entry.flags.
void derive_flag_fields(EmailIndex& entry);

}  // namespace tervalo::engine::cache

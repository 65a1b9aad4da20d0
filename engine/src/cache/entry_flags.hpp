#pragma once
// What an entry's flags say: its read, flagged, ... marks and its user labels.
#include <string>
#include <vector>

#include "cache/email_index_record.hpp"

namespace tervalo::engine::cache {

// The flags that are user labels: all but the system flags and those beginning with "-".
std::vector<std::string> entryLabels(const std::vector<std::string>& flags);

// Sets read, flagged, answered, forwarded, draft, junk, deleted and labels from entry.flags.
void derive_flag_fields(EmailIndex& entry);

}  // namespace tervalo::engine::cache

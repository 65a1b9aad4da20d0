#pragma once
// The page's flag names as IMAP flags: "Seen", "Answered", "Flagged", "Deleted" and "Draft"
// (exact letter case) are the system flags; every other name goes out as written, as a
// keyword such as "$Forwarded" or a flag already written with its backslash.
#include <expected>
#include <string>
#include <vector>

namespace tervalo {

// The flags, or an error naming the first one that is no IMAP flag (an atom, or a backslash
// and an atom), which could otherwise change the command line.
std::expected<std::vector<std::string>, std::string> imap_flags_from_names(
    const std::vector<std::string>& names);

}  // namespace tervalo

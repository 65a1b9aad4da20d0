#pragma once
// The page's operations on single cached messages: store complete entries, change their flags,
// remove them, and read a folder's entries, their number and their labels.
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo::engine {

// Puts every record under its own uid in the folder (created when absent); nothing is stored
// when one record does not read. False then, or with no cache.
bool cacheEmails(std::string_view folder, std::string_view emails_json);
// Replaces the entry's flags and the marks and labels derived from them; false when flags_json
// is not an array of texts or the entry is not cached.
bool cacheUpdateFlags(std::string_view folder, std::string_view uid, std::string_view flags_json);
// True when an entry was removed; the folder stays even when empty.
bool cacheRemoveEmail(std::string_view folder, std::string_view uid);
// The folder's entries in no particular order; "[]" when not cached.
std::string cacheGetEmails(std::string_view folder);
std::uint32_t cacheGetEmailCount(std::string_view folder);
// The distinct labels of the folder's entries (all folders for the empty name), byte-sorted.
std::string cacheGetAllLabels(std::string_view folder);

}  // namespace tervalo::engine

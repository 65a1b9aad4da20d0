#pragma once
// Access rights as the server writes them: a string of letters, each granting one right
// (l lookup, r read, s keep seen state, w write, i insert, p post, c create, d delete,
// a administer), the named presets the settings offer, and shared paths ("~owner/...").
#include <string>
#include <string_view>

namespace tervalo::engine {

bool canRead(std::string_view rights);
bool canWrite(std::string_view rights);
bool canDelete(std::string_view rights);
bool isAdmin(std::string_view rights);
// Whether rights holds the first character of right; an empty right stands for a blank.
bool hasRight(std::string_view rights, std::string_view right);

// JSON array of the right letters in order, repeats kept, other characters dropped.
std::string parseRightsString(std::string_view rights_str);
// "Read, Write, Delete, Create, Admin" as far as granted; "No access" when none is.
std::string formatRights(std::string_view rights);

// "none", "readOnly", "readWrite", "editor", "full" or "custom". Only the exact preset
// strings match a preset, letter order included; any other string with "a" counts as full.
std::string getPresetFromRights(std::string_view rights);
// The preset's rights string; the empty text for "none", "custom" and unknown names.
std::string getRightsFromPreset(std::string_view preset);

// The owner named by a shared path ("~owner/..."); the empty text for any other path.
std::string getOwnerFromPath(std::string_view path);
bool isSharedPath(std::string_view path);

}  // namespace tervalo::engine

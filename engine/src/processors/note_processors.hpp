#pragma once
// A note folder's listing, the note folders, and the UID of a stored note.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string processNoteList(std::string_view data_json);
std::string processNoteFolders(std::string_view data_json);
// Plain text, not JSON: the first UID found.
std::string processNoteUid(std::string_view data_json);

}  // namespace tervalo::engine

#pragma once
// What the server's multi-mailbox search task reports: its dictionary of mailbox → UIDs, and
// its hits, turned into search results with their attachments.
#include <string>
#include <string_view>

namespace tervalo::engine {

// {"name":[uid,...],...} from the dictionary text {"INBOX"=(#1069,#1117);}; "{}" for an empty text.
std::string parseQVXDictionary(std::string_view s);
// One hit as a SearchResult; "{}" when msg_json is not JSON.
std::string processResultMessage(std::string_view msg_json);
// The hit's attachments as SearchAttachment records; "[]" when msg_json is not JSON.
std::string parseSearchAttachments(std::string_view msg_json);

}  // namespace tervalo::engine

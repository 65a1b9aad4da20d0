#pragma once
// The server's access-control lists: a stored file's entries and a mailbox's entries.
#include <string>
#include <string_view>

namespace tervalo::engine {

// JSON array of {user, rights} from the top-level `subKey` elements.
std::string processACLList(std::string_view data_json);
// JSON array of {identifier, rights} from the top-level `mailboxACL` and `acl` elements.
std::string processMailboxACLList(std::string_view data_json);

}  // namespace tervalo::engine

#pragma once
// The page's own small secrets in the keyring, by a key it chooses. These commands reach only
// the page's entries, never the secrets of IMAP accounts. They block: run on the blocking pool.
#include "commands/command.hpp"

namespace tervalo {

// {"key", "value"} → true
CommandResult store_credential(const CommandArgs& args);
// {"key"} → the stored text, or "" when there is none
CommandResult get_credential(const CommandArgs& args);
// {"key"} → true, also when there was no entry
CommandResult delete_credential(const CommandArgs& args);

}  // namespace tervalo

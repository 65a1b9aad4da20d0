#pragma once
// The page's command that sends a message from an IMAP account.
#include "commands/command.hpp"

namespace tervalo {

// {"accountId", "msg"}: `msg` is read as a SendRequest once the account is found; a fault there
// answers "invalid send params: " and the reader's description. Otherwise the send's error text
// unchanged, or on success null; a copy that cannot be saved to Sent is no error, and then the
// success answers {"sent_copy_error": why} instead of null.
asio::awaitable<CommandResult> imap_send_message(CommandContext& context, const CommandArgs& args);

}  // namespace tervalo

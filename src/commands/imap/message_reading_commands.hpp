#pragma once
// The page's commands that read mail of an IMAP account. Each answers the backend's value as
// JSON or its error text unchanged.
#include "commands/command.hpp"

namespace tervalo {

// {"accountId"} → [MailboxInfo]
asio::awaitable<CommandResult> imap_list_mailboxes(CommandContext& context,
                                                   const CommandArgs& args);
// {"accountId", "mailbox", "limit"?} → [MessageSummary], newest first; 50 without a limit.
asio::awaitable<CommandResult> imap_list_messages(CommandContext& context, const CommandArgs& args);
// {"accountId", "mailbox", "uid"} → MessageDetail
asio::awaitable<CommandResult> imap_get_message(CommandContext& context, const CommandArgs& args);
// {"accountId", "q", "field"?, "mailbox"?} → [MessageSummary]
asio::awaitable<CommandResult> imap_search_messages(CommandContext& context,
                                                    const CommandArgs& args);

}  // namespace tervalo

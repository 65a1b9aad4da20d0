#pragma once
// The page's commands that change messages of an IMAP account on the server: flags, deletion
// and moves, each for one UID or a list. Each answers null, or the backend's error text
// unchanged.
#include "commands/command.hpp"

namespace tervalo {

// {"accountId", "mailbox", "uid", "flags"}: the flags replace the message's whole flag set.
asio::awaitable<CommandResult> imap_set_flags(CommandContext& context, const CommandArgs& args);
// {"accountId", "mailbox", "uids", "flags"}
asio::awaitable<CommandResult> imap_set_flags_batch(CommandContext& context,
                                                    const CommandArgs& args);
// {"accountId", "mailbox", "uid"}
asio::awaitable<CommandResult> imap_delete_message(CommandContext& context,
                                                   const CommandArgs& args);
// {"accountId", "mailbox", "uids"}
asio::awaitable<CommandResult> imap_delete_messages_batch(CommandContext& context,
                                                          const CommandArgs& args);
// {"accountId", "mailbox", "uid", "target"}
asio::awaitable<CommandResult> imap_move_message(CommandContext& context, const CommandArgs& args);
// {"accountId", "mailbox", "uids", "target"}
asio::awaitable<CommandResult> imap_move_messages_batch(CommandContext& context,
                                                        const CommandArgs& args);

}  // namespace tervalo

#pragma once
// The page's commands that answer message parts in Base64: one part through the account's
// backend, or several parts of one message from a single fetch.
#include "commands/command.hpp"

namespace tervalo {

// {"accountId", "mailbox", "uid", "partId"} → {"data_base64", "size"}
asio::awaitable<CommandResult> imap_get_attachment(CommandContext& context,
                                                   const CommandArgs& args);
// {"accountId", "mailbox", "uid", "partIds"} → {"attachments": [{"data_base64", "part_id",
// "size"}]}. A part id that names no part answers empty content; errors carry no step prefix.
asio::awaitable<CommandResult> imap_get_attachments_batch(CommandContext& context,
                                                          const CommandArgs& args);

}  // namespace tervalo

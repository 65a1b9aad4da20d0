/*
 * Each command looks up the account named by "accountId" with lock_account, passes its error on
 * unchanged if that fails, and otherwise awaits one change call on that account's mail backend.
 * The remaining arguments are read by key inside that call, and the backend's void result goes
 * through answer. The value lock_account returned stays in scope for the whole coroutine, across
 * the backend await. The commands come in pairs: one UID, or a list of UIDs, for flags, deletion
 * and moves.
 */
#include "commands/imap/message_change_commands.hpp"

#include "commands/imap/mail_command_frame.hpp"

namespace tervalo {
namespace {

// Folds a void backend result into a command result. The error text is moved out rather than
// copied. Success gives an empty CommandValue, which the page receives as null.
CommandResult answer(MailResult<void> outcome) {
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  return CommandValue{};
}

}  // namespace

asio::awaitable<CommandResult> imap_set_flags(CommandContext& context, const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  // The keys read here must match the kinds declared for this command in the command table: "uid"
  // is single text and "flags" is a text list.
  co_return answer(co_await account->entry.mail_backend->set_flags(
      args.text("mailbox"), args.text("uid"), args.text_list("flags")));
}

asio::awaitable<CommandResult> imap_set_flags_batch(CommandContext& context,
                                                    const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  // This differs from the single form only in reading "uids" as a list, so one backend call covers
  // every listed message.
  co_return answer(co_await account->entry.mail_backend->set_flags_batch(
      args.text("mailbox"), args.text_list("uids"), args.text_list("flags")));
}

asio::awaitable<CommandResult> imap_delete_message(CommandContext& context,
                                                   const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  co_return answer(
      co_await account->entry.mail_backend->delete_message(args.text("mailbox"), args.text("uid")));
}

asio::awaitable<CommandResult> imap_delete_messages_batch(CommandContext& context,
                                                          const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  co_return answer(co_await account->entry.mail_backend->delete_messages(args.text("mailbox"),
                                                                         args.text_list("uids")));
}

asio::awaitable<CommandResult> imap_move_message(CommandContext& context, const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  // "target" is passed to the backend as the third argument after the source mailbox and UID.
  co_return answer(co_await account->entry.mail_backend->move_message(
      args.text("mailbox"), args.text("uid"), args.text("target")));
}

asio::awaitable<CommandResult> imap_move_messages_batch(CommandContext& context,
                                                        const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  co_return answer(co_await account->entry.mail_backend->move_messages(
      args.text("mailbox"), args.text_list("uids"), args.text("target")));
}

}  // namespace tervalo

#include "commands/imap/send_command.hpp"

#include "commands/imap/mail_command_frame.hpp"

namespace tervalo {

asio::awaitable<CommandResult> imap_send_message(CommandContext& context, const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  auto request = read_send_request(args.value("msg"));
  if (!request) co_return std::unexpected("invalid send params: " + request.error());
  auto sent = co_await account->entry.mail_backend->send_message(std::move(*request));
  if (!sent) co_return std::unexpected(std::move(sent.error()));
  // The message went out; a missing copy in the Sent mailbox is told beside that success, so
  // that the sender learns of it and a caller that only awaits the send is not disturbed.
  if (!sent->sent_copy_error) co_return CommandValue{};
  co_return json::Value(json::Object{{"sent_copy_error", json::Value(*sent->sent_copy_error)}});
}

}  // namespace tervalo

/*
 * Each command resolves the account from "accountId" with lock_account and awaits one read on that
 * account's mail backend. It then turns the backend's value into JSON with the mailbox, summary or
 * message-detail converter, or passes on the backend's error text unchanged. The listing command
 * reads its optional limit before it looks up the account. The search command builds a SearchQuery
 * from the arguments before it calls the backend.
 */
#include "commands/imap/message_reading_commands.hpp"

#include "commands/imap/mail_command_frame.hpp"

namespace tervalo {
namespace {

// Used only when the page sends no "limit".
constexpr std::uint32_t kDefaultListLimit = 50;

}  // namespace

asio::awaitable<CommandResult> imap_list_mailboxes(CommandContext& context,
                                                   const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  auto mailboxes = co_await account->entry.mail_backend->list_mailboxes();
  if (!mailboxes) co_return std::unexpected(std::move(mailboxes.error()));
  co_return mailboxes_to_value(*mailboxes);
}

asio::awaitable<CommandResult> imap_list_messages(CommandContext& context,
                                                  const CommandArgs& args) {
  // An absent "limit" gives 50. A given value, including 0, is passed to the backend as it stands.
  const std::uint32_t limit = args.optional_whole("limit").value_or(kDefaultListLimit);
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  auto summaries = co_await account->entry.mail_backend->list_messages(args.text("mailbox"),
                                                                       std::nullopt, limit);
  if (!summaries) co_return std::unexpected(std::move(summaries.error()));
  co_return summaries_to_value(std::move(*summaries));
}

asio::awaitable<CommandResult> imap_get_message(CommandContext& context, const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  auto message =
      co_await account->entry.mail_backend->get_message(args.text("mailbox"), args.text("uid"));
  if (!message) co_return std::unexpected(std::move(message.error()));
  co_return message_detail_to_value(*message);
}

asio::awaitable<CommandResult> imap_search_messages(CommandContext& context,
                                                    const CommandArgs& args) {
  const auto account = co_await lock_account(context.state, args.text("accountId"));
  if (!account) co_return std::unexpected(account.error());
  SearchQuery query;
  query.query = args.text("q");
  // A given mailbox adds exactly one entry. Without it, query.mailboxes is left empty.
  if (auto mailbox = args.optional_text("mailbox")) query.mailboxes.push_back(std::move(*mailbox));
  // An absent "field" stays std::nullopt in the query rather than becoming an empty string.
  query.field = args.optional_text("field");
  auto hits = co_await account->entry.mail_backend->search_messages(std::move(query));
  if (!hits) co_return std::unexpected(std::move(hits.error()));
  co_return summaries_to_value(std::move(*hits));
}

}  // namespace tervalo

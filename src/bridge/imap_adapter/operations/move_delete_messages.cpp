// Deleting and moving messages. Servers with UIDPLUS expunge only the given UIDs (UID
// EXPUNGE), and servers with MOVE move them in one step (UID MOVE), so messages that another
// client marked \Deleted in the same mailbox are left alone; plain EXPUNGE, which removes every
// marked message, is the fallback for servers that offer neither.
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/operations/selected_mailbox.hpp"
#include "bridge/imap_adapter/operations/uid_set.hpp"

namespace tervalo {
namespace {

using Failure = std::unexpected<std::string>;

// What the server can do beyond IMAP4rev1; a failed CAPABILITY counts as nothing extra.
struct ServerExtensions {
  bool uidplus = false;
  bool move = false;
};

asio::awaitable<ServerExtensions> ask_extensions(imap::Client& session) {
  auto capabilities = co_await session.capability();
  if (!capabilities) co_return ServerExtensions{};
  co_return ServerExtensions{capabilities->has("UIDPLUS"), capabilities->has("MOVE")};
}

// Marks the set \Deleted and expunges it; refusals are reported with their step.
asio::awaitable<MailResult<void>> delete_uid_set(imap::Client& session, const std::string& uid_set,
                                                 const ServerExtensions& extensions) {
  const std::vector<std::string> deleted_flag = {"\\Deleted"};
  auto marked = co_await session.uid_store(uid_set, imap::StoreMode::add, deleted_flag);
  if (!marked) co_return Failure("STORE: " + marked.error().text);
  // (No conditional operator around co_await: g++ 12 destroys its result twice.)
  imap::Result<imap::StatusText> expunged;
  if (extensions.uidplus) {
    expunged = co_await session.uid_expunge(uid_set);
  } else {
    expunged = co_await session.expunge();
  }
  if (!expunged) co_return Failure("EXPUNGE: " + expunged.error().text);
  co_return MailResult<void>{};
}

}  // namespace

asio::awaitable<MailResult<void>> ImapAdapter::delete_message(std::string_view mailbox,
                                                              std::string_view uid) {
  const std::vector<std::string> uids = {std::string(uid)};
  co_return co_await delete_messages(mailbox, uids);
}

asio::awaitable<MailResult<void>> ImapAdapter::delete_messages(
    std::string_view mailbox, const std::vector<std::string>& uids) {
  auto uid_set = uid_set_from_texts(uids);
  if (!uid_set) co_return Failure(std::move(uid_set.error()));
  if (uid_set->empty()) co_return MailResult<void>{};

  auto session = co_await open_selected_mailbox(*this, std::string(mailbox));
  if (!session) co_return Failure(std::move(session.error()));
  const ServerExtensions extensions = co_await ask_extensions(*session);
  auto deleted = co_await delete_uid_set(*session, *uid_set, extensions);
  if (!deleted) co_return deleted;
  co_await session->logout();
  co_return MailResult<void>{};
}

asio::awaitable<MailResult<void>> ImapAdapter::move_message(std::string_view mailbox,
                                                            std::string_view uid,
                                                            std::string_view target) {
  const std::vector<std::string> uids = {std::string(uid)};
  co_return co_await move_messages(mailbox, uids, target);
}

asio::awaitable<MailResult<void>> ImapAdapter::move_messages(std::string_view mailbox,
                                                             const std::vector<std::string>& uids,
                                                             std::string_view target) {
  auto uid_set = uid_set_from_texts(uids);
  if (!uid_set) co_return Failure(std::move(uid_set.error()));
  if (uid_set->empty()) co_return MailResult<void>{};

  auto session = co_await open_selected_mailbox(*this, std::string(mailbox));
  if (!session) co_return Failure(std::move(session.error()));
  const ServerExtensions extensions = co_await ask_extensions(*session);
  // Getting the messages into the target is the copy step, whichever command does it: a
  // failure there leaves the source untouched.
  if (extensions.move) {
    auto moved = co_await session->uid_move(*uid_set, std::string(target));
    if (!moved) co_return Failure("COPY: " + moved.error().text);
  } else {
    auto copied = co_await session->uid_copy(*uid_set, std::string(target));
    if (!copied) co_return Failure("COPY: " + copied.error().text);
    auto deleted = co_await delete_uid_set(*session, *uid_set, extensions);
    if (!deleted) co_return deleted;
  }
  co_await session->logout();
  co_return MailResult<void>{};
}

}  // namespace tervalo

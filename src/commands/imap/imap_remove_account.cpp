#include <filesystem>
#include <system_error>

#include "commands/imap/account_commands.hpp"
#include "platform/random_uuid.hpp"
#include "runtime/runtime.hpp"
#include "store/account_store.hpp"
#include "store/cache_dir.hpp"

namespace tervalo {
namespace {

// Deletes the account's row, secrets and message cache file. The file name comes from the id,
// so only an id of the form the program generates names a file: any other id could name the
// account store itself ("accounts") or a path outside the cache folder. The database's "-wal"
// and "-shm" companions are left as they are.
void forget_stored_account(const std::string& account_id) {
  auto store = open_accounts_db();
  if (!store) return;
  delete_account_config(*store, account_id);
  if (is_uuid_v4_text(account_id)) {
    std::error_code ignored;  // a missing or busy file is no failure of the removal
    std::filesystem::remove(message_cache_file(account_id), ignored);
  }
}

}  // namespace

asio::awaitable<CommandResult> imap_remove_account(CommandContext& context,
                                                   const CommandArgs& args) {
  const std::string account_id = args.text("accountId");
  // The id is looked up before anything stored is touched, and the store work runs under the
  // writer lock so that an overlapping update cannot write the row back afterwards.
  auto accounts = co_await context.state.account_map->write();
  // Its sync pass and watcher end with the account.
  context.state.account_tasks->stop(account_id);
  if (!accounts->contains(account_id)) co_return std::unexpected(std::string("account not found"));
  auto forget = [account_id] { forget_stored_account(account_id); };
  co_await context.runtime.run_blocking(std::move(forget));
  accounts->erase(account_id);
  co_return CommandValue{};
}

}  // namespace tervalo

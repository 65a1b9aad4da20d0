#include "commands/imap/mail_command_frame.hpp"

namespace tervalo {

const AccountEntry* find_account(const AccountMap& accounts, std::string_view account_id) {
  const auto found = accounts.find(std::string(account_id));
  return found == accounts.end() ? nullptr : &found->second;
}

std::unexpected<std::string> account_not_found() { return std::unexpected(std::string("account not found")); }

}  // namespace tervalo

#pragma once
// Answers about the signed-in account: identity and rights, balance, S/MIME certificate,
// second-factor status and the remote POP mailboxes the server collects.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string processWhoAmI(std::string_view data_json);
// The first element exactly as it came; {} for none.
std::string processVerifyIdentity(std::string_view data_json);
std::string processBalance(std::string_view data_json);
std::string processSMIMECert(std::string_view data_json);
std::string processTwoFactorInfo(std::string_view data_json);
std::string processRpopList(std::string_view data_json);

}  // namespace tervalo::engine

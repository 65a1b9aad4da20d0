#pragma once
// Address lists as the composer and the address book type them: "Ann <a@x>, \"Lee, Bo\" <b@y>".
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::engine {

// The single addresses of a list, trimmed, empty ones left out. Commas inside double quotes
// or angle brackets do not split.
std::vector<std::string_view> splitAddressList(std::string_view list);

std::string splitAddresses(std::string_view s);
std::string parseRecipients(std::string_view input);
std::string parseAddresses(std::string_view address_str);

}  // namespace tervalo::engine

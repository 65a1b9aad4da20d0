#pragma once
// One IMAP/SMTP account, its stored text form, the value form the page lists, and the builder
// that turns the page's loose `config` object into a record.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo {

enum class AccountType { standard };

struct AccountConfig {
  std::string id;
  std::string name;
  AccountType account_type = AccountType::standard;
  std::string email;
  std::optional<std::string> imap_host;
  std::optional<std::uint16_t> imap_port;
  std::optional<bool> imap_tls;
  std::optional<std::string> smtp_host;
  std::optional<std::uint16_t> smtp_port;
  std::optional<bool> smtp_tls;
  std::optional<std::string> caldav_url;
  std::optional<std::string> carddav_url;
  std::optional<std::string> tarnel_url;
  std::string username;
  std::string password;                     // secret
  std::optional<std::string> oauth2_token;  // secret
  std::optional<std::string> smime_p12_path;
  std::optional<std::string> smime_p12_password;  // secret

  friend bool operator==(const AccountConfig&, const AccountConfig&) = default;
};

// The record with its three secrets emptied: `password` "", the two optional secrets absent.
// This is the only form that leaves the process, in store rows and in account listings.
AccountConfig without_secrets(AccountConfig config);

// The stored text form: compact JSON, all 18 keys in declaration order, null for absent fields.
std::string write_account_config(const AccountConfig& config);
// Strict reading of the stored text form; errors carry the reader's line and column.
json::Result<AccountConfig> read_account_config(std::string_view text);

// The value form listed to the page (keys in ascending byte order, as every json::Object).
json::Value account_config_to_value(const AccountConfig& config);

// Builds a record from the page's `config` value with the given id. Keys of the wrong type are
// taken as missing. A port above 65535 is refused rather than wrapped to another port.
json::Result<AccountConfig> account_config_from_value(const json::Value& config, std::string id);

}  // namespace tervalo

/*
 * Maps AccountConfig to and from two JSON forms. The stored text is written member by member
 * through a RecordWriter in kFields order. It is read back strictly by json::read_record, which
 * gives each known key's kFields position to read_field. The value form is a json::Object built
 * from the same members. account_config_from_value instead builds a record leniently from the
 * page's object: it takes texts only when they are strings, ports only as whole numbers, and
 * always turns both TLS flags on.
 */
#include "records/account_config.hpp"

#include <array>

#include "json/json_describe.hpp"
#include "json/json_reader.hpp"
#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"

namespace tervalo {
namespace {

using json::Result;

constexpr std::string_view kStandard = "standard";

// Each enumerator is its key's position in kFields, and both the reader and the writer rely on
// this. A new field needs an entry here, one in kFields with the array size raised, a case in
// read_field, and a line in both writers.
enum Field : std::size_t {
  kId,
  kName,
  kAccountType,
  kEmail,
  kImapHost,
  kImapPort,
  kImapTls,
  kSmtpHost,
  kSmtpPort,
  kSmtpTls,
  kCaldavUrl,
  kCarddavUrl,
  kTarnelUrl,
  kUsername,
  kPassword,
  kOauth2Token,
  kSmimeP12Path,
  kSmimeP12Password,
};

// A missing required key makes read_record fail; dropping password, for example, gives "missing
// field `password`". A missing optional key leaves its member at the default, which is absent for
// every optional member here.
constexpr std::array<json::FieldRule, 18> kFields = {{
    {"id", json::Presence::required},
    {"name", json::Presence::required},
    {"account_type", json::Presence::required},
    {"email", json::Presence::required},
    {"imap_host", json::Presence::optional},
    {"imap_port", json::Presence::optional},
    {"imap_tls", json::Presence::optional},
    {"smtp_host", json::Presence::optional},
    {"smtp_port", json::Presence::optional},
    {"smtp_tls", json::Presence::optional},
    {"caldav_url", json::Presence::optional},
    {"carddav_url", json::Presence::optional},
    {"tarnel_url", json::Presence::optional},
    {"username", json::Presence::required},
    {"password", json::Presence::required},
    {"oauth2_token", json::Presence::optional},
    {"smime_p12_path", json::Presence::optional},
    {"smime_p12_password", json::Presence::optional},
}};

// Stored rows are objects only; the array form of other records is not offered here.
constexpr json::RecordShape kShape{"AccountConfig", kFields, false};

// "standard", or the tagged form {"standard": null}.
Result<void> read_account_type(json::Reader& reader) {
  // A plain string must be exactly "standard". Any token other than a string is taken as the
  // tagged form and must open as an object.
  auto token = reader.peek();
  if (!token) return std::unexpected(std::move(token.error()));
  if (*token == json::Token::string) {
    auto name = reader.read_string_view();
    if (!name) return std::unexpected(std::move(name.error()));
    if (*name != kStandard) {
      return std::unexpected(
          reader.error_here("unknown variant `" + std::string(*name) + "`, expected `standard`"));
    }
    return {};
  }
  if (auto opened = reader.begin_object("enum AccountType"); !opened) return opened;
  std::string_view key;
  auto first = reader.next_key(key);
  if (!first) return std::unexpected(std::move(first.error()));
  // An empty object {} has no key, and it is refused with the same text as an object with a second
  // key.
  if (!*first) return std::unexpected(reader.error_here("expected a map with a single key"));
  if (key != kStandard) {
    return std::unexpected(
        reader.error_here("unknown variant `" + std::string(key) + "`, expected `standard`"));
  }
  // The variant carries no data, so its value must be null, and the object must then close.
  // {"standard":null,"x":1}, for example, fails at the second key.
  if (auto unit = reader.read_null("unit variant"); !unit) return unit;
  auto more = reader.next_key(key);
  if (!more) return std::unexpected(std::move(more.error()));
  if (*more) return std::unexpected(reader.error_here("expected a map with a single key"));
  return {};
}

Result<void> read_optional_port(json::Reader& reader, std::optional<std::uint16_t>& out) {
  auto token = reader.peek();
  if (!token) return std::unexpected(std::move(token.error()));
  if (*token == json::Token::null) {
    // A null clears the member and consumes the null token, so the field reads as absent.
    out.reset();
    return reader.read_null();
  }
  // read_u64 itself refuses negatives and fractions, naming "u16" as the expected type; -1 gives
  // "invalid value: integer `-1`, expected u16". Only the upper bound is checked here, so 70000
  // gives the same message with `70000`.
  auto number = reader.read_u64("u16");
  if (!number) return std::unexpected(std::move(number.error()));
  if (*number > 65535) {
    return std::unexpected(
        reader.error_here(json::invalid_value(json::describe_unsigned(*number), "u16")));
  }
  out = static_cast<std::uint16_t>(*number);
  return {};
}

Result<void> read_optional_flag(json::Reader& reader, std::optional<bool>& out) {
  auto token = reader.peek();
  if (!token) return std::unexpected(std::move(token.error()));
  if (*token == json::Token::null) {
    out.reset();
    return reader.read_null();
  }
  // Any token that is neither null nor a boolean fails here. "yes" gives "invalid type: string
  // \"yes\", expected a boolean".
  auto flag = reader.read_bool();
  if (!flag) return std::unexpected(std::move(flag.error()));
  out = *flag;
  return {};
}

Result<void> read_field(json::Reader& reader, std::size_t index, AccountConfig& config) {
  switch (index) {
    case kId:
      return json::read_text(reader, config.id);
    case kName:
      return json::read_text(reader, config.name);
    case kAccountType:
      // Only one account type exists, so the value is checked but not stored, and the record keeps
      // its default AccountType::standard.
      return read_account_type(reader);
    case kEmail:
      return json::read_text(reader, config.email);
    case kImapHost:
      return json::read_optional_text(reader, config.imap_host);
    case kImapPort:
      return read_optional_port(reader, config.imap_port);
    case kImapTls:
      return read_optional_flag(reader, config.imap_tls);
    case kSmtpHost:
      return json::read_optional_text(reader, config.smtp_host);
    case kSmtpPort:
      return read_optional_port(reader, config.smtp_port);
    case kSmtpTls:
      return read_optional_flag(reader, config.smtp_tls);
    case kCaldavUrl:
      return json::read_optional_text(reader, config.caldav_url);
    case kCarddavUrl:
      return json::read_optional_text(reader, config.carddav_url);
    case kTarnelUrl:
      return json::read_optional_text(reader, config.tarnel_url);
    case kUsername:
      return json::read_text(reader, config.username);
    case kPassword:
      return json::read_text(reader, config.password);
    case kOauth2Token:
      return json::read_optional_text(reader, config.oauth2_token);
    case kSmimeP12Path:
      return json::read_optional_text(reader, config.smime_p12_path);
    case kSmimeP12Password:
      return json::read_optional_text(reader, config.smime_p12_password);
  }
  // Every Field value returns from the switch, so this line is reached only for an index beyond
  // kSmimeP12Password.
  return {};
}

// These helpers append a value straight after a member name, and write null only for an absent
// optional. A present empty text or a port of 0 is written as itself, so after a read it still
// differs from absent.
void append_optional_text(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    json::append_string_literal(out, *text);
  } else {
    out.append("null");
  }
}

void append_optional_port(std::string& out, std::optional<std::uint16_t> port) {
  if (port) {
    json::append_unsigned(out, *port);
  } else {
    out.append("null");
  }
}

void append_optional_flag(std::string& out, std::optional<bool> flag) {
  out.append(!flag ? "null" : *flag ? "true" : "false");
}

// An absent optional maps to json::Value(), while a present empty text stays an empty string, so
// the value form keeps the two apart as well.
json::Value optional_text_value(const std::optional<std::string>& text) {
  return text ? json::Value(*text) : json::Value();
}

json::Value optional_port_value(std::optional<std::uint16_t> port) {
  return port ? json::Value(static_cast<unsigned>(*port)) : json::Value();
}

json::Value optional_flag_value(std::optional<bool> flag) {
  return flag ? json::Value(*flag) : json::Value();
}

// The page's text for a key, or absent when the key is missing or holds no string.
std::optional<std::string> given_text(const json::Value& config, std::string_view key) {
  // An empty string is kept as given, so an empty imap_host stays "". A number, null or object
  // under the key counts as absent, so {"name":5} leaves the caller's fallback in place.
  const json::Value* member = config.find(key);
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->as_string();
}

// A port given as a whole number. Negative numbers, fractions and texts count as not given,
// but a number above 65535 is an error: wrapping it would silently pick an unrelated port.
Result<std::optional<std::uint16_t>> given_port(const json::Value& config, std::string_view key) {
  const json::Value* member = config.find(key);
  // Fractions such as 993.5, and anything that is not a number, fail is_integer and count as not
  // given.
  if (member == nullptr || !member->is_integer()) return std::nullopt;
  if (member->kind() == json::Kind::integer && member->as_int() < 0) return std::nullopt;
  // A member of the unsigned_integer kind is refused whatever its value, and the short-circuit
  // means as_int is never called for it. A signed integer above 65535 is refused as well. Each
  // error prints the number through its own kind's accessor: 18446744073709551615 through
  // as_big_uint, 65536 through as_int.
  if (member->kind() == json::Kind::unsigned_integer || member->as_int() > 65535) {
    std::string number = member->kind() == json::Kind::integer
                             ? std::to_string(member->as_int())
                             : std::to_string(member->as_big_uint());
    return std::unexpected("invalid " + std::string(key) + ": " + number +
                           " is not a port number (0 to 65535)");
  }
  // Only a signed integer from 0 to 65535 reaches this line, so the narrowing keeps the value
  // exactly.
  return static_cast<std::uint16_t>(member->as_int());
}

}  // namespace

// The record is taken by value, so the caller's copy is unchanged. The name, username and p12 path
// are kept.
AccountConfig without_secrets(AccountConfig config) {
  config.password.clear();
  config.oauth2_token.reset();
  config.smime_p12_password.reset();
  return config;
}

// The key names are taken from kFields, so the written keys are the ones the reader matches.
std::string write_account_config(const AccountConfig& c) {
  std::string out;
  {
    // The block ends the writer before out is returned, so whatever it adds when it is destroyed
    // is already in place; the expected stored text ends with "}".
    json::RecordWriter record(out);
    record.text(kFields[kId].name, c.id);
    record.text(kFields[kName].name, c.name);
    // The account type has only one value, so the constant is written rather than the member.
    record.text(kFields[kAccountType].name, kStandard);
    record.text(kFields[kEmail].name, c.email);
    append_optional_text(record.member(kFields[kImapHost].name), c.imap_host);
    append_optional_port(record.member(kFields[kImapPort].name), c.imap_port);
    append_optional_flag(record.member(kFields[kImapTls].name), c.imap_tls);
    append_optional_text(record.member(kFields[kSmtpHost].name), c.smtp_host);
    append_optional_port(record.member(kFields[kSmtpPort].name), c.smtp_port);
    append_optional_flag(record.member(kFields[kSmtpTls].name), c.smtp_tls);
    append_optional_text(record.member(kFields[kCaldavUrl].name), c.caldav_url);
    append_optional_text(record.member(kFields[kCarddavUrl].name), c.carddav_url);
    append_optional_text(record.member(kFields[kTarnelUrl].name), c.tarnel_url);
    record.text(kFields[kUsername].name, c.username);
    record.text(kFields[kPassword].name, c.password);
    append_optional_text(record.member(kFields[kOauth2Token].name), c.oauth2_token);
    append_optional_text(record.member(kFields[kSmimeP12Path].name), c.smime_p12_path);
    append_optional_text(record.member(kFields[kSmimeP12Password].name), c.smime_p12_password);
  }
  return out;
}

Result<AccountConfig> read_account_config(std::string_view text) {
  json::Reader reader(text);
  AccountConfig config;
  // read_record calls the lambda once for each known key, passing that key's kFields index. Per
  // the tests, unknown keys are skipped and a repeated key is refused.
  auto read = json::read_record(reader, kShape, [&config](json::Reader& r, std::size_t index) {
    return read_field(r, index, config);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // finish refuses anything other than white space after the object; kMinimal followed by " x",
  // for example, fails with "trailing characters".
  if (auto finished = reader.finish(); !finished)
    return std::unexpected(std::move(finished.error()));
  return config;
}

json::Value account_config_to_value(const AccountConfig& c) {
  // Unlike without_secrets, this form carries password, oauth2_token and smime_p12_password
  // exactly as they are held in c.
  return json::Object{
      {"id", c.id},
      {"name", c.name},
      {"account_type", kStandard},
      {"email", c.email},
      {"imap_host", optional_text_value(c.imap_host)},
      {"imap_port", optional_port_value(c.imap_port)},
      {"imap_tls", optional_flag_value(c.imap_tls)},
      {"smtp_host", optional_text_value(c.smtp_host)},
      {"smtp_port", optional_port_value(c.smtp_port)},
      {"smtp_tls", optional_flag_value(c.smtp_tls)},
      {"caldav_url", optional_text_value(c.caldav_url)},
      {"carddav_url", optional_text_value(c.carddav_url)},
      {"tarnel_url", optional_text_value(c.tarnel_url)},
      {"username", c.username},
      {"password", c.password},
      {"oauth2_token", optional_text_value(c.oauth2_token)},
      {"smime_p12_path", optional_text_value(c.smime_p12_path)},
      {"smime_p12_password", optional_text_value(c.smime_p12_password)},
  };
}

Result<AccountConfig> account_config_from_value(const json::Value& config, std::string id) {
  // Both ports are checked before anything is built, so a refused port returns its error and no
  // partial record.
  auto imap_port = given_port(config, "imap_port");
  if (!imap_port) return std::unexpected(std::move(imap_port.error()));
  auto smtp_port = given_port(config, "smtp_port");
  if (!smtp_port) return std::unexpected(std::move(smtp_port.error()));

  AccountConfig built;
  // The id always comes from the caller. An "id" key in config is ignored, and so are
  // account_type, oauth2_token, caldav_url, carddav_url and tarnel_url.
  built.id = std::move(id);
  // Required texts fall back to "" when they are not given, while the optional hosts and p12
  // fields stay absent.
  built.name = given_text(config, "name").value_or("");
  built.email = given_text(config, "email").value_or("");
  built.imap_host = given_text(config, "imap_host");
  built.imap_port = *imap_port;
  // Every account the page creates runs IMAP over TLS and SMTP with STARTTLS.
  built.imap_tls = true;
  built.smtp_host = given_text(config, "smtp_host");
  built.smtp_port = *smtp_port;
  built.smtp_tls = true;
  built.username = given_text(config, "username").value_or("");
  built.password = given_text(config, "password").value_or("");
  built.smime_p12_path = given_text(config, "smime_p12_path");
  built.smime_p12_password = given_text(config, "smime_p12_password");
  return built;
}

}  // namespace tervalo

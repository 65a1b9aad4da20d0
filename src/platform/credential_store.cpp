/*
 * Stores, reads and removes the program's secrets in the Secret Service through libsecret's
 * blocking calls. Each public call turns a CredentialEntry into an attribute table under one
 * schema: the fixed service, the entry's key and its scope as "page" or "account". Lookups must
 * match all three, so the two scopes never share items. Length limits are checked before any
 * keyring call. GLib objects are held by unique_ptrs with the deleters below, so every early
 * return frees them, and keyring errors become text through failure_text.
 */
#include "platform/credential_store.hpp"

#include <libsecret/secret.h>

#include <memory>

namespace tervalo {
namespace {

// Limits are inclusive: a key of exactly 513 bytes is accepted, and one of 514 is refused.
constexpr std::size_t kMaxKeyBytes = 513;
constexpr std::size_t kMaxSecretUtf16Units = 1280;

std::string longer_than_limit(std::string_view attribute, std::size_t limit) {
  return "Attribute '" + std::string(attribute) + "' is longer than platform limit of " +
         std::to_string(limit) + " chars";
}

// UTF-16 code units of a UTF-8 text: one per character, two for characters beyond U+FFFF.
std::size_t utf16_units(std::string_view text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // continuation byte
    // Only lead bytes are counted, and a lead of 0xF0 or above starts a four-byte sequence. For
    // example, "a€" followed by U+1F600 is 1 + 1 + 2 = 4 units.
    units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Valid UTF-8, zero bytes allowed (the page may store "\u0000").
bool is_utf8(std::string_view bytes) {
  // g_utf8_validate refuses a zero byte inside the given length, so each run between zero bytes is
  // checked on its own. For "a\0b", "a" and then "b" are checked. An empty text, or one ending in
  // a zero byte, checks one empty run, which passes.
  std::size_t start = 0;
  while (start <= bytes.size()) {
    std::size_t end = bytes.find('\0', start);
    if (end == std::string_view::npos) end = bytes.size();
    if (!g_utf8_validate(bytes.data() + start, static_cast<gssize>(end - start), nullptr))
      return false;
    start = end + 1;
  }
  return true;
}

// Built once and kept for the whole process, because libsecret reads it by pointer on every call.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "com.quenmor-software.tervalo-all.Credential";
    s.flags = SECRET_SCHEMA_NONE;
    s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[1] = {"username", SECRET_SCHEMA_ATTRIBUTE_STRING};
    s.attributes[2] = {"scope", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  return &schema;
}

struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct SecretValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};

// The attributes that select exactly this entry. The table borrows the entry's texts.
std::unique_ptr<GHashTable, HashTableUnref> attributes_of(const CredentialEntry& entry) {
  // Made without destroy functions, so unref frees only the table and never the borrowed texts.
  // The entry must outlive the table.
  std::unique_ptr<GHashTable, HashTableUnref> table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"),
                      const_cast<char*>(kCredentialService.data()));
  g_hash_table_insert(table.get(), const_cast<char*>("username"),
                      const_cast<char*>(entry.key.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("scope"),
                      const_cast<char*>(entry.scope == CredentialScope::page ? "page" : "account"));
  return table;
}

// The keyring's failures, named as the page's callers know them.
std::string failure_text(const GError* error) {
  // The specific cases are tested first, so a missing item reads as "no matching entry" rather
  // than as a general failure.
  const std::string cause = error->message != nullptr ? error->message : "unknown error";
  if (g_error_matches(error, SECRET_ERROR, SECRET_ERROR_NO_SUCH_OBJECT)) {
    return "No matching entry found in secure storage";
  }
  // No session bus, no Secret Service on it, or a keyring that stays locked.
  if (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR ||
      g_error_matches(error, SECRET_ERROR, SECRET_ERROR_IS_LOCKED)) {
    return "Couldn't access platform secure storage: " + cause;
  }
  return "Platform secure storage failure: " + cause;
}

}  // namespace

std::expected<CredentialEntry, std::string> credential_entry(std::string_view key,
                                                             CredentialScope scope) {
  if (key.size() > kMaxKeyBytes) return std::unexpected(longer_than_limit("user", kMaxKeyBytes));
  return CredentialEntry{std::string(key), scope};
}

std::expected<void, std::string> write_secret(const CredentialEntry& entry,
                                              std::string_view secret) {
  if (utf16_units(secret) > kMaxSecretUtf16Units) {
    // The limit is given in code units, but the message states twice that figure, 2560.
    return std::unexpected(
        longer_than_limit("password encoded as UTF-16", kMaxSecretUtf16Units * 2));
  }
  const auto attributes = attributes_of(entry);
  const std::string label = entry.key + "." + std::string(kCredentialService);
  // The length is passed explicitly, so zero bytes inside the secret are stored too. An empty view
  // may have no data pointer, so "" stands in.
  std::unique_ptr<SecretValue, SecretValueUnref> value(secret_value_new(
      secret.empty() ? "" : secret.data(), static_cast<gssize>(secret.size()), "text/plain"));
  GError* raw_error = nullptr;
  const gboolean stored = secret_password_storev_binary_sync(
      credential_schema(), attributes.get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(),
      nullptr, &raw_error);
  // Taken over only after the call, whether or not it failed.
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (!stored)
    return std::unexpected(error ? failure_text(error.get()) : "Platform secure storage failure");
  return {};
}

std::expected<std::optional<std::string>, std::string> read_secret(const CredentialEntry& entry) {
  const auto attributes = attributes_of(entry);
  GError* raw_error = nullptr;
  std::unique_ptr<SecretValue, SecretValueUnref> value(secret_password_lookupv_binary_sync(
      credential_schema(), attributes.get(), nullptr, &raw_error));
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (error) return std::unexpected(failure_text(error.get()));
  // No error and no value means no matching item.
  if (!value) return std::nullopt;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  // The length is used rather than a terminator, so zero bytes survive into the returned text.
  std::string secret(bytes, length);
  if (!is_utf8(secret)) return std::unexpected(std::string("Data is not UTF-8 encoded"));
  return secret;
}

std::expected<void, std::string> delete_secret(const CredentialEntry& entry) {
  const auto attributes = attributes_of(entry);
  GError* raw_error = nullptr;
  // The call's answer is ignored and only an error fails. A key with no item therefore succeeds.
  secret_password_clearv_sync(credential_schema(), attributes.get(), nullptr, &raw_error);
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  if (error) return std::unexpected(failure_text(error.get()));
  return {};
}

}  // namespace tervalo

#pragma once
// The engine's contact, `Contact`, with its JSON reader and writer and the display name the
// vCard writers derive from it.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::engine {

// An e-mail address or telephone number with its kind ("WORK", "HOME", "CELL" ...).
struct TypedValue {
  std::string type;
  std::string value;
};

// A postal address of the contact.
struct PostalAddress {
  std::string type;
  std::optional<std::string> street;
  std::optional<std::string> pobox;
  std::optional<std::string> suite;
  std::optional<std::string> city;
  std::optional<std::string> state;
  std::optional<std::string> zip;
  std::optional<std::string> country;
};

struct Contact {
  std::optional<std::string> displayName;
  std::optional<std::string> firstName;
  std::optional<std::string> lastName;
  std::vector<TypedValue> emails;
  std::optional<std::vector<TypedValue>> phones;
  std::optional<std::vector<PostalAddress>> addresses;
  std::optional<std::string> organization;
  std::optional<std::string> title;
  std::optional<std::string> notes;
  std::optional<std::string> birthday;
  std::optional<std::string> vcardUid;
  std::optional<std::string> uid;
};

// Every field may be absent or null; nullopt for text that is not one JSON object, a field of
// another JSON type, an entry without its type or value, or an address without its type.
std::optional<Contact> read_contact(std::string_view contact_json);

// Fields in declared order, `emails` always, the absent optional ones left out.
std::string write_contact(const Contact& contact);

// The name the vCard shows: the display name, else first and last name, else the first
// e-mail address; "" when the contact has none of them.
std::string contact_display_name(const Contact& contact);

}  // namespace tervalo::engine

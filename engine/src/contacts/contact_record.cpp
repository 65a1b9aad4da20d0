/*
 * Reads and writes Contact as JSON. read_contact parses the text and pulls each field through a
 * LenientRecord, which records whether any field had the wrong type. Nested entries go through
 * read_typed_value and read_address, and the whole contact is dropped if ok() fails at the end.
 * write_contact emits the fields through a RecordWriter in a fixed order and leaves out absent
 * optionals. address_parts ties each optional address part to its key, so reading and writing
 * share one key list and one order.
 */
#include "contacts/contact_record.hpp"

#include <array>
#include <utility>

#include "email/mail_text.hpp"
#include "json/json_parse.hpp"
#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"

namespace tervalo::engine {

namespace {

// The optional parts of an address with their keys, in the order they are written.
template <typename Address>
auto address_parts(Address& address) {
  // A template so that one list serves both a mutable address when reading and a const one when
  // writing; the field pointers take on the constness of Address.
  return std::array{std::pair{std::string_view("street"), &address.street},
                    std::pair{std::string_view("pobox"), &address.pobox},
                    std::pair{std::string_view("suite"), &address.suite},
                    std::pair{std::string_view("city"), &address.city},
                    std::pair{std::string_view("state"), &address.state},
                    std::pair{std::string_view("zip"), &address.zip},
                    std::pair{std::string_view("country"), &address.country}};
}

std::optional<TypedValue> read_typed_value(const json::Value& value) {
  json::LenientRecord fields(value);
  // ok() is checked only after both reads, so a single check covers a missing or mistyped type or
  // value.
  TypedValue entry{fields.required_text("type"), fields.required_text("value")};
  if (!fields.ok()) return std::nullopt;
  return entry;
}

std::optional<PostalAddress> read_address(const json::Value& value) {
  json::LenientRecord fields(value);
  PostalAddress address;
  address.type = fields.required_text("type");
  // The pair is copied, but field points into address, so the assignment lands in the address
  // itself.
  for (auto [key, field] : address_parts(address)) *field = fields.optional_text(key);
  if (!fields.ok()) return std::nullopt;
  return address;
}

// Both members are always written, even when empty.
void write_typed_value(json::RecordWriter& writer, const TypedValue& entry) {
  writer.text("type", entry.type);
  writer.text("value", entry.value);
}

void write_address(json::RecordWriter& writer, const PostalAddress& address) {
  writer.text("type", address.type);
  for (auto [key, field] : address_parts(address)) {
    // An absent part is skipped, but a part holding "" is still written.
    if (*field) writer.text(key, **field);
  }
}

}  // namespace

std::optional<Contact> read_contact(std::string_view contact_json) {
  const auto value = json::parse(contact_json);
  if (!value) return std::nullopt;
  json::LenientRecord fields(*value);
  Contact contact;
  for (auto [key, field] : {std::pair<std::string_view, std::optional<std::string>*>{
                                "displayName", &contact.displayName},
                            {"firstName", &contact.firstName},
                            {"lastName", &contact.lastName},
                            {"organization", &contact.organization},
                            {"title", &contact.title},
                            {"notes", &contact.notes},
                            {"birthday", &contact.birthday},
                            {"vcardUid", &contact.vcardUid},
                            {"uid", &contact.uid}}) {
    *field = fields.optional_text(key);
  }
  // An absent emails list becomes an empty vector, while phones and addresses keep their absence
  // for write_contact to honour.
  contact.emails = fields.optional_list<TypedValue>("emails", read_typed_value)
                       .value_or(std::vector<TypedValue>{});
  contact.phones = fields.optional_list<TypedValue>("phones", read_typed_value);
  contact.addresses = fields.optional_list<PostalAddress>("addresses", read_address);
  // One bad field anywhere, at any depth, fails the whole contact.
  if (!fields.ok()) return std::nullopt;
  return contact;
}

std::string write_contact(const Contact& contact) {
  std::string out;
  {
    json::RecordWriter writer(out);
    if (contact.displayName) writer.text("displayName", *contact.displayName);
    if (contact.firstName) writer.text("firstName", *contact.firstName);
    if (contact.lastName) writer.text("lastName", *contact.lastName);
    // emails is written unconditionally, as an empty array when there are none.
    json::write_record_array(writer.member("emails"), contact.emails, write_typed_value);
    if (contact.phones)
      json::write_record_array(writer.member("phones"), *contact.phones, write_typed_value);
    if (contact.addresses) {
      json::write_record_array(writer.member("addresses"), *contact.addresses, write_address);
    }
    for (auto [key, field] : {std::pair<std::string_view, const std::optional<std::string>*>{
                                  "organization", &contact.organization},
                              {"title", &contact.title},
                              {"notes", &contact.notes},
                              {"birthday", &contact.birthday},
                              {"vcardUid", &contact.vcardUid},
                              {"uid", &contact.uid}}) {
      // Present empty strings are still written; only absent fields are skipped.
      if (*field) writer.text(key, **field);
    }
  }
  return out;
}

std::string contact_display_name(const Contact& contact) {
  // An empty display name is treated like a missing one.
  if (contact.displayName && !contact.displayName->empty()) return *contact.displayName;
  // First "Ann" with no last name gives "Ann ", which trims to "Ann". When both are absent the
  // result is " ", which trims to "" and falls through to the e-mail.
  const std::string full_name =
      contact.firstName.value_or("") + " " + contact.lastName.value_or("");
  const std::string_view trimmed = trim_white_space(full_name);
  if (!trimmed.empty()) return std::string(trimmed);
  // The first e-mail's value is returned even when it is empty.
  if (!contact.emails.empty()) return contact.emails.front().value;
  return {};
}

}  // namespace tervalo::engine

// Merging a contact form into a stored vCard: the fields the form edits are replaced, every
// other child (UID, KEY, photos, fields of other programs) stays where it was.
#include <algorithm>

#include "contacts/contact_record.hpp"
#include "contacts/vcard.hpp"
#include "contacts/vcard_type_name.hpp"
#include "email/mail_text.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "utils/element_accessors.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

namespace {

// These builders make nodes in the element form that write_element reads: _tagName, _text and
// _children.
json::Value empty_element(std::string_view tag) {
  return make_object("_tagName", tag);
}

json::Value text_element(std::string_view tag, std::string_view text) {
  return make_object("_tagName", tag, "_text", text);
}

json::Value parent_element(std::string_view tag, json::Array children) {
  return make_object("_tagName", tag, "_children", std::move(children));
}

json::Value value_element(std::string_view tag, std::string_view text) {
  // value_element("FN", "Ann") gives an FN element whose single VALUE child holds "Ann".
  return parent_element(tag, {text_element("VALUE", text)});
}

// Removes every child tagged tag, written in capitals or in small letters.
void remove_children(json::Array& children, std::string_view capital_tag) {
  // A tag matches only in these two spellings, so a child tagged "Email" in mixed case is kept.
  const std::string small_tag = ascii_lower_case(capital_tag);
  std::erase_if(children, [&](const json::Value& child) {
    const std::string_view tag = elementTagName(child);
    return tag == capital_tag || tag == small_tag;
  });
}

json::Value address_element(const PostalAddress& address) {
  // Same part order as the XML writer's ADR, with the kind first as an empty element.
  return parent_element("ADR", {empty_element(vcard_type_name(address.type)),
                                text_element("POBOX", address.pobox.value_or("")),
                                text_element("EXTADD", address.suite.value_or("")),
                                text_element("STREET", address.street.value_or("")),
                                text_element("LOCALITY", address.city.value_or("")),
                                text_element("REGION", address.state.value_or("")),
                                text_element("PCODE", address.zip.value_or("")),
                                text_element("CTRY", address.country.value_or(""))});
}

void merge_contact(json::Array& children, const Contact& contact) {
  // The display name is derived once and reused for both FN and X-FILE-AS.
  const std::string display_name = contact_display_name(contact);
  remove_children(children, "FN");
  // FN goes to the front. Every other rebuilt field is appended at the end, so after a merge those
  // fields follow the children that were kept.
  if (!display_name.empty()) children.insert(children.begin(), value_element("FN", display_name));

  remove_children(children, "N");
  // N is rebuilt when either name is present, even if both are empty, which gives an N with no
  // children.
  if (contact.firstName || contact.lastName) {
    json::Array names;
    const std::string last_name = contact.lastName.value_or("");
    const std::string first_name = contact.firstName.value_or("");
    if (!last_name.empty()) names.push_back(text_element("FAMILY", last_name));
    if (!first_name.empty()) names.push_back(text_element("GIVEN", first_name));
    children.push_back(parent_element("N", std::move(names)));
  }

  remove_children(children, "EMAIL");
  for (const TypedValue& email : contact.emails) {
    if (email.value.empty()) continue;
    children.push_back(parent_element(
        "EMAIL", {empty_element(vcard_type_name(email.type)), text_element("USERID", email.value),
                  text_element("VALUE", email.value)}));
  }

  remove_children(children, "TEL");
  for (const TypedValue& phone : contact.phones.value_or(std::vector<TypedValue>{})) {
    if (phone.value.empty()) continue;
    children.push_back(parent_element(
        "TEL", {empty_element(vcard_phone_type_name(phone.type)),
                text_element("NUMBER", phone.value), text_element("VALUE", phone.value)}));
  }

  // LABEL is cleared together with ADR, because labels are rebuilt per address below.
  remove_children(children, "ADR");
  remove_children(children, "LABEL");
  for (const PostalAddress& address : contact.addresses.value_or(std::vector<PostalAddress>{})) {
    children.push_back(address_element(address));
    const std::string zip = address.zip.value_or("");
    // Each address with a postal code is followed by a LABEL holding only that code.
    if (!zip.empty()) children.push_back(value_element("LABEL", zip));
  }

  remove_children(children, "ORG");
  if (!contact.organization.value_or("").empty()) {
    children.push_back(parent_element("ORG", {text_element("ORGNAME", *contact.organization)}));
  }
  remove_children(children, "TITLE");
  if (!contact.title.value_or("").empty()) {
    children.push_back(value_element("TITLE", *contact.title));
  }
  remove_children(children, "NOTE");
  if (!contact.notes.value_or("").empty()) {
    children.push_back(value_element("NOTE", *contact.notes));
  }
  remove_children(children, "BDAY");
  if (!contact.birthday.value_or("").empty()) {
    std::string date = *contact.birthday;
    // Hyphens are stripped: "1990-05-17" becomes "19900517".
    std::erase(date, '-');
    children.push_back(text_element("BDAY", date));
  }
  remove_children(children, "X-FILE-AS");
  if (!display_name.empty()) children.push_back(value_element("X-FILE-AS", display_name));
}

}  // namespace

std::string updateVCardWithFormData(std::string_view vcard_json, std::string_view contact_json) {
  auto tree = json::parse(vcard_json);
  const std::optional<Contact> contact = read_contact(contact_json);
  // Unparsable input, a root that is not an object, or an unreadable contact returns vcard_json
  // unchanged.
  if (!tree || !tree->is_object() || !contact) return std::string(vcard_json);
  json::Object& vcard = tree->as_object();
  // operator[] adds _children when it is missing, and a missing or null list becomes empty, so a
  // vCard without children still receives the fields.
  json::Value& children = vcard["_children"];
  if (children.is_null()) children = json::Array{};
  // Children of another kind cannot be merged without losing them; the tree stays as it was.
  if (!children.is_array()) return std::string(vcard_json);
  merge_contact(children.as_array(), *contact);
  // The whole tree is written back, carrying the root's other members along with the merged
  // children.
  return json::write(*tree);
}

}  // namespace tervalo::engine

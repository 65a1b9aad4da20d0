#pragma once
// Contacts are stored on the server as messages whose body is an XML vCard. These operations
// write a new vCard from a contact, merge a contact into a stored vCard tree (keeping the
// fields the form does not know) and write such a tree as XML.
#include <string>
#include <string_view>

namespace tervalo::engine {

// The vCard XML of a JSON Contact: e-mails, name, phones, UID, organisation and addresses;
// "" when contact_json is not a readable contact.
std::string buildVCardXml(std::string_view contact_json);

// The vCard element tree (JSON element form) with the contact's fields replaced and every
// other child kept in its place; vcard_json unchanged when either argument is unreadable.
std::string updateVCardWithFormData(std::string_view vcard_json, std::string_view contact_json);

// The element tree as XML; "" when vcard_json is not JSON or its root has no tag name.
std::string serializeVCardToXml(std::string_view vcard_json);

}  // namespace tervalo::engine

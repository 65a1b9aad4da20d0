/*
 * Writes vCard XML as text in two ways. buildVCardXml composes a fresh vCard from a Contact read
 * by read_contact, property by property in a fixed order. serializeVCardToXml walks any JSON
 * element tree recursively with write_element, writing its tag name, attributes, text and
 * children. Every text and attribute value goes through escape_xml_keeping_apostrophe, and kind
 * names come from the vcard_type_name helpers.
 */
#include "contacts/vcard.hpp"

#include "contacts/contact_record.hpp"
#include "contacts/vcard_type_name.hpp"
#include "json/json_parse.hpp"
#include "utils/element_accessors.hpp"
#include "utils/xml_escape.hpp"
#include "utils/xml_name.hpp"

namespace tervalo::engine {

namespace {

// "<tag>" + escaped text + "</tag>".
void append_text_element(std::string& out, std::string_view tag, std::string_view text) {
  out += '<';
  out += tag;
  out += '>';
  out += escape_xml_keeping_apostrophe(text);
  out += "</";
  out += tag;
  out += '>';
}

// An address or number under its kind, e.g. <EMAIL><HOME/><USERID>a@b</USERID>...
void append_typed_value(std::string& out, std::string_view tag, std::string_view type_name,
                        std::string_view value_tag, std::string_view value) {
  out += '<';
  out += tag;
  out += "><";
  out += type_name;
  out += "/>";
  // The value is written twice, under its specific tag and again under VALUE.
  append_text_element(out, value_tag, value);
  append_text_element(out, "VALUE", value);
  out += "</";
  out += tag;
  out += '>';
}

void append_address(std::string& out, const PostalAddress& address) {
  // All seven parts are written, absent ones as empty elements, in this vCard order rather than
  // the JSON key order.
  out += "<ADR><" + vcard_type_name(address.type) + "/>";
  append_text_element(out, "POBOX", address.pobox.value_or(""));
  append_text_element(out, "EXTADD", address.suite.value_or(""));
  append_text_element(out, "STREET", address.street.value_or(""));
  append_text_element(out, "LOCALITY", address.city.value_or(""));
  append_text_element(out, "REGION", address.state.value_or(""));
  append_text_element(out, "PCODE", address.zip.value_or(""));
  append_text_element(out, "CTRY", address.country.value_or(""));
  out += "</ADR>";
}

void write_element(const json::Value& element, std::string& out) {
  const std::string_view tag = elementTagName(element);
  // A tag or key that is no XML name would change the document's structure: such an element
  // is left out with its subtree, such an attribute alone.
  if (!is_xml_name(tag)) return;
  out += '<';
  out += tag;
  for (const auto& [key, value] : element.as_object()) {
    // Keys starting with "_" belong to the element form itself (_tagName, _text, _children), and
    // only string values become attributes; all other keys are skipped.
    if (key.starts_with('_') || !value.is_string() || !is_xml_name(key)) continue;
    out += ' ';
    out += key;
    out += "=\"";
    out += escape_xml_keeping_apostrophe(value.as_string());
    out += '"';
  }
  const std::string_view text = elementText(element);
  const auto children = elementChildren(element);
  // With neither text nor children the element closes itself, e.g. {"_tagName":"HOME"} gives
  // <HOME/>.
  if (text.empty() && children.empty()) {
    out += "/>";
    return;
  }
  out += '>';
  // The text is written before all children.
  out += escape_xml_keeping_apostrophe(text);
  for (const json::Value& child : children) write_element(child, out);
  out += "</";
  out += tag;
  out += '>';
}

}  // namespace

std::string buildVCardXml(std::string_view contact_json) {
  const std::optional<Contact> contact = read_contact(contact_json);
  if (!contact) return {};
  std::string out = "<vCard>";
  for (const TypedValue& email : contact->emails) {
    // Entries with an empty address are skipped, but their kind is not checked.
    if (email.value.empty()) continue;
    append_typed_value(out, "EMAIL", vcard_type_name(email.type), "USERID", email.value);
  }
  const std::string display_name = contact_display_name(*contact);
  if (!display_name.empty()) {
    out += "<FN>";
    append_text_element(out, "VALUE", display_name);
    out += "</FN>";
  }
  // N is written when either name is present, even if both are empty, which gives <N></N>.
  if (contact->firstName || contact->lastName) {
    out += "<N>";
    if (!contact->lastName.value_or("").empty()) {
      append_text_element(out, "FAMILY", *contact->lastName);
    }
    if (!contact->firstName.value_or("").empty()) {
      append_text_element(out, "GIVEN", *contact->firstName);
    }
    out += "</N>";
  }
  for (const TypedValue& phone : contact->phones.value_or(std::vector<TypedValue>{})) {
    if (phone.value.empty()) continue;
    append_typed_value(out, "TEL", vcard_phone_type_name(phone.type), "NUMBER", phone.value);
  }
  const std::string vcard_uid = contact->vcardUid.value_or("");
  out += "<UID>";
  // UID is always written, with "generated" when the contact has no vCard UID or an empty one.
  append_text_element(out, "VALUE", vcard_uid.empty() ? "generated" : vcard_uid);
  out += "</UID>";
  if (!contact->organization.value_or("").empty()) {
    out += "<ORG>";
    append_text_element(out, "ORGNAME", *contact->organization);
    out += "</ORG>";
  }
  // Every address is written, even one whose parts are all absent.
  for (const PostalAddress& address : contact->addresses.value_or(std::vector<PostalAddress>{})) {
    append_address(out, address);
  }
  out += "</vCard>";
  return out;
}

std::string serializeVCardToXml(std::string_view vcard_json) {
  const auto tree = json::parse(vcard_json);
  if (!tree) return {};
  std::string out;
  write_element(*tree, out);
  return out;
}

}  // namespace tervalo::engine

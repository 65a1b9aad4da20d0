/*
 * Converts organizers and attendees among three forms. The first is JSON records, read through
 * LenientRecord and written field by field. The second is server elements, whose text is the
 * address and whose attributes carry CN, ROLE, PARTSTAT and RSVP. The third is xCal attendee
 * elements, where absent fields take fixed defaults.
 */
#include "calendar/event_people.hpp"

#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"
#include "utils/xml_escape.hpp"

namespace tervalo::engine::calendar {

namespace {

std::optional<std::string> string_attribute_copy(const MailElement& element, std::string_view key) {
  // Copies the attribute into a string that the record owns.
  const auto value = stringAttribute(element, key);
  if (!value) return std::nullopt;
  return std::string(*value);
}

}  // namespace

std::optional<EventOrganizer> read_organizer(const json::Value& value) {
  json::LenientRecord fields(value);
  // Only contact is required; the name may be absent.
  EventOrganizer organizer{fields.optional_text("name"), fields.required_text("contact")};
  if (!fields.ok()) return std::nullopt;
  return organizer;
}

std::optional<EventAttendee> read_attendee(const json::Value& value) {
  json::LenientRecord fields(value);
  // Only email is required; each other field stays absent when missing.
  EventAttendee attendee{fields.required_text("email"), fields.optional_text("name"),
                         fields.optional_text("role"), fields.optional_text("partstat"),
                         fields.optional_boolean("rsvp")};
  if (!fields.ok()) return std::nullopt;
  return attendee;
}

void write_organizer(std::string& out, const EventOrganizer& organizer) {
  json::RecordWriter record(out);
  if (organizer.name) record.text("name", *organizer.name);
  record.text("contact", organizer.contact);
}

void write_attendee(std::string& out, const EventAttendee& attendee) {
  json::RecordWriter record(out);
  record.text("email", attendee.email);
  if (attendee.name) record.text("name", *attendee.name);
  if (attendee.role) record.text("role", *attendee.role);
  if (attendee.partstat) record.text("partstat", *attendee.partstat);
  if (attendee.rsvp) record.boolean("rsvp", *attendee.rsvp);
}

std::string_view without_mailto(std::string_view text) {
  // Only these two spellings are prefixes; any other stays part of the address.
  while (text.starts_with("MAILTO:")) text.remove_prefix(7);
  while (text.starts_with("mailto:")) text.remove_prefix(7);
  return text;
}

EventOrganizer organizer_from_element(const MailElement& element) {
  return {string_attribute_copy(element, "CN"), std::string(without_mailto(textOf(element)))};
}

EventAttendee attendee_from_element(const MailElement& element) {
  EventAttendee attendee{std::string(without_mailto(textOf(element))),
                         string_attribute_copy(element, "CN"),
                         string_attribute_copy(element, "ROLE"),
                         string_attribute_copy(element, "PARTSTAT"),
                         {}};
  // rsvp stays absent when there is no RSVP attribute. When there is one, only the exact text TRUE
  // counts as yes, so "true" reads as false.
  if (const auto rsvp = stringAttribute(element, "RSVP")) attendee.rsvp = *rsvp == "TRUE";
  return attendee;
}

void append_attendee_xml(std::string& out, const EventAttendee& attendee, PropertyStyle style) {
  const bool event = style == PropertyStyle::event;
  // An absent rsvp counts as true for events and false for tasks.
  const bool rsvp = attendee.rsvp.value_or(event);
  out += event ? "<attendee xmlns=\"\" CN=\"" : "<attendee CN=\"";
  // Without a name, the address stands in for CN; role and partstat fall back to REQ-PARTICIPANT
  // and NEEDS-ACTION.
  out += escapeXml(attendee.name.value_or(attendee.email));
  out += "\" ROLE=\"" + escapeXml(attendee.role.value_or("REQ-PARTICIPANT"));
  out += rsvp ? "\" RSVP=\"TRUE\" PARTSTAT=\"" : "\" RSVP=\"FALSE\" PARTSTAT=\"";
  out += escapeXml(attendee.partstat.value_or("NEEDS-ACTION"));
  // Every value goes through escapeXml, and the address is written back with the capital MAILTO:
  // prefix.
  out += "\">MAILTO:" + escapeXml(attendee.email) + "</attendee>";
}

}  // namespace tervalo::engine::calendar

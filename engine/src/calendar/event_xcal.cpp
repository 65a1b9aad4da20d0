/*
 * Writes one CalendarEvent as an xCal document inside a PUBLISH vCalendar. Each property becomes
 * an escaped element with an empty namespace, and optional properties are skipped when absent,
 * some also when empty. The uid closes the vevent. Attendees use the shared attendee writer in its
 * event style.
 */
#include "calendar/event_xcal.hpp"

#include "json/json_write.hpp"
#include "utils/utf8.hpp"
#include "utils/xml_escape.hpp"

namespace tervalo::engine::calendar {

namespace {

// The event's own properties carry an empty namespace, apart from the calendar's.
void append_property(std::string& out, std::string_view name, std::string_view value,
                     std::string_view attributes = {}) {
  // attributes must begin with a space, as every caller's text does, because they follow xmlns
  // directly.
  out.append("<").append(name).append(" xmlns=\"\"").append(attributes).append(">");
  out += escapeXml(value);
  out.append("</").append(name).append(">");
}

std::string_view first_characters(std::string_view text, std::size_t count) {
  Utf8Reader reader(text);
  // Steps the reader count times, or until it is done, and cuts the text at its position; a
  // shorter text comes back whole.
  for (std::size_t i = 0; i < count && !reader.done(); ++i) reader.next();
  return text.substr(0, reader.position());
}

// All-day values are dates alone, marked as such.
void append_date_property(std::string& out, std::string_view name, std::string_view value,
                          bool all_day) {
  if (all_day) {
    // Keeps the first eight characters, the same length that full_event takes as an all-day date.
    append_property(out, name, first_characters(value, 8), " value=\"DATE\"");
  } else {
    append_property(out, name, value);
  }
}

void append_alarm(std::string& out, const Alarm& alarm) {
  out += "<valarm xmlns=\"\"><action>" + escapeXml(alarm.action) + "</action><trigger>" +
         escapeXml(alarm.trigger) + "</trigger>";
  if (alarm.description) out += "<description>" + escapeXml(*alarm.description) + "</description>";
  out += "</valarm>";
}

void append_number_property(std::string& out, std::string_view name, std::int64_t value) {
  std::string text;
  json::append_integer(text, value);
  append_property(out, name, text);
}

}  // namespace

std::string event_xcal(const CalendarEvent& event) {
  std::string out =
      "<iCalendar xmlns=\"urn:ietf:params:xml:ns:xcal\"><vCalendar method=\"PUBLISH\"><vevent>";
  if (event.organizer) {
    const EventOrganizer& organizer = *event.organizer;
    // The name becomes an escaped CN attribute with the leading space that append_property
    // expects.
    append_property(out, "organizer", organizer.contact,
                    organizer.name ? " CN=\"" + escapeXml(*organizer.name) + "\"" : "");
  }
  append_property(out, "summary", event.summary);
  if (event.location) append_property(out, "location", *event.location);
  if (event.description) append_property(out, "description", *event.description);
  // An event without busyStatus is published as BUSY.
  append_property(out, "busystatus", event.busyStatus.value_or("BUSY"));
  // Empty class and status texts are left out, as if they were absent.
  if (event.accessClass && !event.accessClass->empty()) {
    append_property(out, "class", *event.accessClass);
  }
  if (event.priority) append_number_property(out, "priority", *event.priority);
  if (event.status && !event.status->empty()) append_property(out, "status", *event.status);
  // Publishing is a new revision of the event.
  append_number_property(out, "sequence", std::int64_t{event.sequence} + 1);
  append_date_property(out, "dtstart", event.dtStart, event.allDay);
  append_date_property(out, "dtend", event.dtEnd, event.allDay);
  if (event.recurrenceId && !event.recurrenceId->empty()) {
    append_date_property(out, "recurrence-id", *event.recurrenceId, event.allDay);
  }
  if (event.recurrence) {
    const std::string rule = rrule_text(*event.recurrence);
    // A recurrence whose rule text comes out empty writes no rrule.
    if (!rule.empty()) append_property(out, "rrule", rule);
  }
  if (event.attendees) {
    for (const EventAttendee& attendee : *event.attendees) {
      append_attendee_xml(out, attendee, PropertyStyle::event);
    }
  }
  if (event.alarms) {
    for (const Alarm& alarm : *event.alarms) append_alarm(out, alarm);
  }
  // The uid is written last, after the attendees and alarms.
  append_property(out, "uid", event.uid);
  out += "</vevent></vCalendar></iCalendar>";
  return out;
}

}  // namespace tervalo::engine::calendar

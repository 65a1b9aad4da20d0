#pragma once
// The people of an event or a task: its organizer and attendees, as records in the page's
// JSON and as the iCalendar properties of the server's elements and of the xCal the engine
// writes.
#include <optional>
#include <string>
#include <string_view>

#include "email/mail_element.hpp"
#include "json/json_value.hpp"

namespace tervalo::engine::calendar {

struct EventOrganizer {
  std::optional<std::string> name;
  std::string contact;
};

struct EventAttendee {
  std::string email;
  std::optional<std::string> name;
  std::optional<std::string> role;
  std::optional<std::string> partstat;
  std::optional<bool> rsvp;
};

std::optional<EventOrganizer> read_organizer(const json::Value& value);
std::optional<EventAttendee> read_attendee(const json::Value& value);
void write_organizer(std::string& out, const EventOrganizer& organizer);
void write_attendee(std::string& out, const EventAttendee& attendee);

// The address of an `organizer` or `attendee` property, without its mailto prefixes.
std::string_view without_mailto(std::string_view text);
EventOrganizer organizer_from_element(const MailElement& element);
EventAttendee attendee_from_element(const MailElement& element);

// The attendee as an xCal `attendee` element. Events and tasks differ in two points: event
// properties carry an empty namespace, and an event attendee without rsvp is asked to answer.
enum class PropertyStyle { event, task };
void append_attendee_xml(std::string& out, const EventAttendee& attendee, PropertyStyle style);

}  // namespace tervalo::engine::calendar

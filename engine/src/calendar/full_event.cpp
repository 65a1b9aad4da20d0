/*
 * Builds a CalendarEvent from a server vevent element. Simple properties come from an attribute
 * or, failing that, a child of the same name, while organizer, attendee and valarm children are
 * collected in one pass. Missing values take defaults such as a placeholder title and sequence 0,
 * a priority that does not parse is dropped, and the calendar is the session passed in.
 */
#include "calendar/full_event.hpp"

#include "utils/number_text.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine::calendar {

namespace {

// A property is written either as an attribute or as a child element; the attribute wins,
// even when empty.
std::string property(const MailElement& vevent, std::string_view name) {
  if (const auto attribute = stringAttribute(vevent, name)) return std::string(*attribute);
  const MailElement* child = firstChild(vevent, name);
  // A missing property reads as empty text, which the callers then treat as absent or replace with
  // a default.
  return child == nullptr ? std::string() : std::string(textOf(*child));
}

std::optional<std::string> property_unless_empty(const MailElement& vevent, std::string_view name) {
  std::string value = property(vevent, name);
  if (value.empty()) return std::nullopt;
  return value;
}

std::string either_property(const MailElement& vevent, std::string_view name,
                            std::string_view other_spelling) {
  std::string value = property(vevent, name);
  // The second spelling is tried only when the first is missing or empty, e.g. dtStart when
  // dtstart is blank.
  return value.empty() ? property(vevent, other_spelling) : value;
}

std::optional<Alarm> alarm_from_element(const MailElement& valarm) {
  const MailElement* action = firstChild(valarm, "action");
  const MailElement* trigger = firstChild(valarm, "trigger");
  const MailElement* description = firstChild(valarm, "description");
  // An alarm without a trigger would never go off.
  if (trigger == nullptr || textOf(*trigger).empty()) return std::nullopt;
  Alarm alarm{
      action == nullptr || textOf(*action).empty() ? "DISPLAY" : std::string(textOf(*action)),
      std::string(textOf(*trigger)),
      {}};
  // A description child sets the description even when its text is empty.
  if (description != nullptr) alarm.description = textOf(*description);
  return alarm;
}

void read_components(const MailElement& vevent, CalendarEvent& event) {
  std::vector<EventAttendee> attendees;
  std::vector<Alarm> alarms;
  for (const MailElement& child : vevent.children) {
    if (child.tag == "organizer") {
      // With several organizer children, the last one wins.
      event.organizer = organizer_from_element(child);
    } else if (child.tag == "attendee") {
      attendees.push_back(attendee_from_element(child));
    } else if (child.tag == "valarm") {
      if (auto alarm = alarm_from_element(child)) alarms.push_back(std::move(*alarm));
    }
  }
  // Lists with no entries stay absent, so write_event leaves them out.
  if (!attendees.empty()) event.attendees = std::move(attendees);
  if (!alarms.empty()) event.alarms = std::move(alarms);
}

}  // namespace

CalendarEvent full_event(const MailElement& vevent, std::string_view session) {
  CalendarEvent event;
  event.dtStart = either_property(vevent, "dtstart", "dtStart");
  event.dtEnd = either_property(vevent, "dtend", "dtEnd");
  // A start of exactly eight characters is taken as a date alone, which marks the event all-day.
  event.allDay = event.dtStart.size() == 8;
  read_components(vevent, event);
  event.recurrence = parse_rrule_text(property(vevent, "rrule"));
  event.summary = property(vevent, "summary");
  // An empty or missing summary becomes the placeholder (No title).
  if (event.summary.empty()) event.summary = "(No title)";
  event.description = property_unless_empty(vevent, "description");
  event.location = property_unless_empty(vevent, "location");
  event.uid = property(vevent, "uid");
  if (const auto busy = property_unless_empty(vevent, "busystatus")) {
    // The busystatus value is upper-cased, so busy is stored as BUSY.
    event.busyStatus = to_upper_case(*busy);
  }
  event.accessClass = property_unless_empty(vevent, "class");
  event.status = property_unless_empty(vevent, "status");
  if (const auto priority = property_unless_empty(vevent, "priority")) {
    // A priority that does not parse leaves priority absent.
    event.priority = parse_int32(*priority);
  }
  // A missing or unparsable sequence counts as 0.
  event.sequence = parse_int32(property(vevent, "sequence")).value_or(0);
  // The one occurrence of a repeating event that this item replaces; without it a
  // republished exception would become an event of its own.
  event.recurrenceId = property_unless_empty(vevent, "recurrence-id");
  // The calendar is the session given by the caller, not anything in the element.
  event.calendar = session;
  return event;
}

}  // namespace tervalo::engine::calendar

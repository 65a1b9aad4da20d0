/*
 * Turns one item of a calendar search listing into a CalendarEvent. read_dates sets start, end and
 * the all-day flag from the item's attributes. The summary, location and description come from its
 * child elements, and the remaining attributes give identifiers, busy status, priority, sequence
 * and the organizer flag. The session text becomes the event's calendar.
 */
#include "calendar/listed_event.hpp"

#include "calendar/event_end_time.hpp"
#include "utils/number_text.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine::calendar {

namespace {

// An owned copy of the attribute's text; nullopt when stringAttribute finds none.
std::optional<std::string> attribute(const MailElement& element, std::string_view key) {
  const auto value = stringAttribute(element, key);
  if (!value) return std::nullopt;
  return std::string(*value);
}

// The text of the last child with that tag; nullopt without one.
std::optional<std::string> last_child_text(const MailElement& element, std::string_view tag) {
  std::optional<std::string> text;
  for (const MailElement& child : element.children) {
    if (child.tag == tag) text = textOf(child);
  }
  return text;
}

// An empty text counts as absent, so location and description end up nullopt rather than "".
std::optional<std::string> unless_empty(std::optional<std::string> text) {
  if (text && text->empty()) return std::nullopt;
  return text;
}

// dateFrom wins over timeFrom and makes the event all-day, ending on dateTill or on its start day.
// With neither attribute, both dates keep their defaults. A timed event ends at timeTill, else at
// start plus duration, else at its start. So with timeFrom but no timeTill and no usable duration,
// dtEnd equals dtStart.
void read_dates(const MailElement& element, CalendarEvent& event) {
  if (const auto date_from = attribute(element, "dateFrom")) {
    event.dtStart = *date_from;
    event.dtEnd = attribute(element, "dateTill").value_or(*date_from);
    event.allDay = true;
    return;
  }
  const auto time_from = attribute(element, "timeFrom");
  if (!time_from) return;
  event.dtStart = *time_from;
  if (const auto time_till = attribute(element, "timeTill")) {
    event.dtEnd = *time_till;
    return;
  }
  const auto duration = stringAttribute(element, "duration");
  const auto end = duration ? end_after_duration(*time_from, *duration) : std::nullopt;
  event.dtEnd = end.value_or(*time_from);
}

}  // namespace

CalendarEvent listed_event(const MailElement& element, std::string_view session) {
  CalendarEvent event;
  read_dates(element, event);
  event.summary = last_child_text(element, "summary").value_or("");
  // Covers both a missing summary element and an empty one.
  if (event.summary.empty()) event.summary = "(No title)";
  event.location = unless_empty(last_child_text(element, "location"));
  event.description = unless_empty(last_child_text(element, "description"));
  // The search names the calendar item's UID and the server's item identifier the other way
  // round from the record.
  event.uid = attribute(element, "itemUID").value_or("");
  event.itemUID = attribute(element, "UID").value_or("");
  if (const auto busy = stringAttribute(element, "busystatus")) {
    // Upper-cased, so "busy" and "Busy" both become "BUSY".
    event.busyStatus = to_upper_case(*busy);
  }
  event.status = attribute(element, "status");
  event.recurrenceId = attribute(element, "recurrenceId");
  if (const auto priority = stringAttribute(element, "priority")) {
    // A priority that is not a 32-bit integer leaves the field empty, while a bad sequence below
    // becomes 0.
    event.priority = parse_int32(*priority);
  }
  if (const auto sequence = stringAttribute(element, "sequence")) {
    event.sequence = parse_int32(*sequence).value_or(0);
  }
  // Only the exact text "yes" counts; a missing attribute compares unequal and gives false.
  event.userIsOrganizer = stringAttribute(element, "organizer") == "yes";
  // The listing only says that the event repeats, not how.
  const auto repeats = stringAttribute(element, "recurrence");
  if (repeats == "yes" || repeats == "true") {
    // DAILY only fills the rule's required frequency; no other part of the rule is set.
    event.recurrence.emplace();
    event.recurrence->frequency = "DAILY";
  }
  event.calendar = session;
  return event;
}

}  // namespace tervalo::engine::calendar

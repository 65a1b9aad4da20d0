/*
 * These entry points turn JSON text of server elements into JSON text of events, or an event's
 * JSON into its xCal. Input that does not parse yields an empty array, an empty object or an empty
 * string.
 */
#include "calendar/calendar_events.hpp"

#include "calendar/event_xcal.hpp"
#include "calendar/full_event.hpp"
#include "calendar/listed_event.hpp"
#include "email/mail_element.hpp"
#include "json/json_parse.hpp"

namespace tervalo::engine {

std::string parseCalendarEvents(std::string_view items_json, std::string_view session) {
  const auto elements = readMailElementArray(items_json);
  if (!elements) return "[]";
  std::string out = "[";
  for (const MailElement& element : *elements) {
    // The buffer holds only "[" until the first event, so a comma goes before every event but the
    // first.
    if (out.size() > 1) out += ',';
    calendar::write_event(out, calendar::listed_event(element, session));
  }
  out += ']';
  return out;
}

std::string parseFullEvent(std::string_view vevent_json, std::string_view session) {
  const auto vevent = readMailElement(vevent_json);
  if (!vevent) return "{}";
  std::string out;
  calendar::write_event(out, calendar::full_event(*vevent, session));
  return out;
}

std::string buildICalXml(std::string_view event_json) {
  const auto value = json::parse(event_json);
  if (!value) return {};
  const auto event = calendar::read_event(*value);
  return event ? calendar::event_xcal(*event) : std::string();
}

}  // namespace tervalo::engine

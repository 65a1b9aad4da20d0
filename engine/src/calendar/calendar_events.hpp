#pragma once
// The calendar's event exports: events as a search lists them, an event read in full, and
// the xCal text that publishes one.
#include <string>
#include <string_view>

namespace tervalo::engine {

// JSON array of CalendarEvent, one per `findEvents` element; "[]" when items_json is not an
// array of elements.
std::string parseCalendarEvents(std::string_view items_json, std::string_view session);

// The CalendarEvent of a `vevent` element; "{}" when vevent_json is not an element.
std::string parseFullEvent(std::string_view vevent_json, std::string_view session);

// The xCal text of a CalendarEvent; "" when event_json is not one.
std::string buildICalXml(std::string_view event_json);

}  // namespace tervalo::engine

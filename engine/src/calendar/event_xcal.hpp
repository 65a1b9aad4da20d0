#pragma once
// An event written as the xCal body that publishes it on the server.
#include <string>

#include "calendar/calendar_event.hpp"

namespace tervalo::engine::calendar {

// Writes every field the server keeps (all but itemUID, calendar and userIsOrganizer), so an
// event read in full and published again loses nothing; the sequence goes up by one.
std::string event_xcal(const CalendarEvent& event);

}  // namespace tervalo::engine::calendar

#pragma once
// An event as the server reads it out in full: the `vevent` element of a calendar item, with
// its organizer, attendees, alarms and repetition rule.
#include <string_view>

#include "calendar/calendar_event.hpp"
#include "email/mail_element.hpp"

namespace tervalo::engine::calendar {

CalendarEvent full_event(const MailElement& vevent, std::string_view session);

}  // namespace tervalo::engine::calendar

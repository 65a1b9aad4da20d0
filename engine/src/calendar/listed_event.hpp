#pragma once
// An event as a calendar search lists it: dates, title and a few flags, without people,
// alarms or the repetition rule itself.
#include <string_view>

#include "calendar/calendar_event.hpp"
#include "email/mail_element.hpp"

namespace tervalo::engine::calendar {

CalendarEvent listed_event(const MailElement& element, std::string_view session);

}  // namespace tervalo::engine::calendar

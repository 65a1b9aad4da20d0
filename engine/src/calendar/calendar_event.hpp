#pragma once
// The engine's event record `CalendarEvent` and its JSON form: fields in declared order,
// optional ones left out when absent.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/event_people.hpp"
#include "calendar/recurrence_rule.hpp"
#include "json/json_value.hpp"

namespace tervalo::engine::calendar {

struct Alarm {
  std::string action;
  std::string trigger;
  std::optional<std::string> description;
};

struct CalendarEvent {
  std::string uid;
  std::string itemUID;
  std::string summary;
  std::optional<std::string> description;
  std::optional<std::string> location;
  std::string dtStart;
  std::string dtEnd;
  bool allDay = false;
  std::optional<std::string> busyStatus;
  std::optional<std::string> accessClass;
  std::optional<std::int32_t> priority;
  std::int32_t sequence = 0;
  std::string calendar;
  std::optional<std::string> status;
  std::optional<bool> userIsOrganizer;
  std::optional<EventOrganizer> organizer;
  std::optional<std::vector<EventAttendee>> attendees;
  std::optional<RecurrenceData> recurrence;
  std::optional<std::string> recurrenceId;
  std::optional<std::vector<Alarm>> alarms;
};

// nullopt when a required field is missing or any field has the wrong type.
std::optional<CalendarEvent> read_event(const json::Value& value);
void write_event(std::string& out, const CalendarEvent& event);

}  // namespace tervalo::engine::calendar

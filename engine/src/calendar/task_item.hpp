#pragma once
// The engine's task record `TaskItem` and its JSON form. Every field has a default, so any
// JSON object reads as a task; only the organizer is ever left out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/event_people.hpp"
#include "json/json_value.hpp"

namespace tervalo::engine::calendar {

struct TaskItem {
  std::string uid;
  std::string itemUID;
  std::string summary;
  std::string description;
  std::int32_t priority = 5;
  std::int32_t percentComplete = 0;
  std::string status;
  std::string dtStart;
  std::string due;
  std::vector<std::string> categories;
  std::int32_t sequence = 0;
  std::string mailbox;
  std::vector<EventAttendee> attendees;
  std::optional<EventOrganizer> organizer;
  bool userIsOrganizer = false;
  bool hasAttendees = false;
};

// nullopt when value is no object or a field has the wrong type.
std::optional<TaskItem> read_task(const json::Value& value);
void write_task(std::string& out, const TaskItem& task);

}  // namespace tervalo::engine::calendar

#pragma once
// A new task written as the xCal body that publishes it on the server.
#include <string>

#include "calendar/task_item.hpp"

namespace tervalo::engine::calendar {

// Unlike an event's, the task's properties carry no namespace of their own and its sequence
// is written as it stands.
std::string task_xcal(const TaskItem& task);

}  // namespace tervalo::engine::calendar

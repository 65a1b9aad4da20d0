#pragma once
// The task exports: tasks as a search lists them and as read in full, the xCal text of a new
// task, the edit of an existing task's element tree, and the status of a percentage.
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo::engine {

// JSON array of TaskItem, one per `findTasks` item; "[]" when items_json is not an array of
// elements.
std::string parseTasks(std::string_view items_json, std::string_view mailbox);

// The TaskItem of a `vtodo` element; "{}" when vtodo_json is not an element.
std::string parseVtodo(std::string_view vtodo_json, std::string_view mailbox,
                       std::string_view item_uid);

// The xCal text of a new TaskItem; "" when task_json is not one.
std::string buildVTodoXml(std::string_view task_json);

// The task's `iCalendar` element tree with the TaskItem fields of changes_json applied;
// ical_json unchanged when either is not JSON or the tree holds no task to change.
std::string applyTaskChanges(std::string_view ical_json, std::string_view changes_json);

// "COMPLETED" above 99, "IN-PROCESS" above 0, else "NEEDS-ACTION".
std::string deriveTaskStatus(std::int32_t percent_complete);

}  // namespace tervalo::engine

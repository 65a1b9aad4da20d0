#pragma once
// Editing an existing task in its own iCalendar element tree, so that every property the
// engine does not know survives the save.
#include "json/json_value.hpp"

namespace tervalo::engine::calendar {

// Applies the TaskItem fields in changes to the first `vtodo` element of tree; false (tree
// untouched) when the tree has no `vtodo` element or that element's children are no list.
bool apply_task_changes(json::Value& tree, const json::Value& changes);

}  // namespace tervalo::engine::calendar

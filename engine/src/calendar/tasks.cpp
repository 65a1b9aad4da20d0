/*
 * Entry points that take and return JSON text. Each one parses its input, hands the parsed values
 * to the calendar helpers, and writes the result back as JSON or xCal. When parsing fails, each
 * returns a fixed fallback instead: "[]", "{}", "" or its input unchanged.
 */
#include "calendar/tasks.hpp"

#include "calendar/task_changes.hpp"
#include "calendar/task_elements.hpp"
#include "calendar/task_xcal.hpp"
#include "email/mail_element.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {

std::string parseTasks(std::string_view items_json, std::string_view mailbox) {
  const auto items = readMailElementArray(items_json);
  if (!items) return "[]";
  std::string out = "[";
  for (const MailElement& item : *items) {
    // out starts as "[", so a size above 1 means an earlier task was written and a comma must come
    // first.
    if (out.size() > 1) out += ',';
    calendar::write_task(out, calendar::listed_task(item, mailbox));
  }
  out += ']';
  return out;
}

std::string parseVtodo(std::string_view vtodo_json, std::string_view mailbox,
                       std::string_view item_uid) {
  const auto vtodo = readMailElement(vtodo_json);
  if (!vtodo) return "{}";
  std::string out;
  calendar::write_task(out, calendar::vtodo_task(*vtodo, mailbox, item_uid));
  return out;
}

std::string buildVTodoXml(std::string_view task_json) {
  const auto value = json::parse(task_json);
  if (!value) return {};
  const auto task = calendar::read_task(*value);
  // A JSON value that read_task rejects, such as a non-object or a field of the wrong type, gives
  // "" just like unparsable text.
  return task ? calendar::task_xcal(*task) : std::string();
}

std::string applyTaskChanges(std::string_view ical_json, std::string_view changes_json) {
  auto tree = json::parse(ical_json);
  const auto changes = json::parse(changes_json);
  // apply_task_changes edits tree in place; whenever a parse fails or the edit reports failure,
  // the caller gets its own text back and not the edited tree.
  if (!tree || !changes || !calendar::apply_task_changes(*tree, *changes)) {
    return std::string(ical_json);
  }
  return json::write(*tree);
}

std::string deriveTaskStatus(std::int32_t percent_complete) {
  return std::string(calendar::status_for_percentage(percent_complete));
}

}  // namespace tervalo::engine

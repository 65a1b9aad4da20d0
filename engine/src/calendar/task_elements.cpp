/*
 * Builds a TaskItem from either of two server forms. listed_task reads the attributes of a task
 * search item and derives the status from the completion percentage. vtodo_task walks a full
 * `vtodo` element's children through read_vtodo_child. Both default to priority 5, 0 percent and
 * the title "Untitled Task".
 */
#include "calendar/task_elements.hpp"

#include <algorithm>
#include <array>

#include "utils/number_text.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine::calendar {

namespace {

constexpr std::string_view untitled = "Untitled Task";

// Absent text and text that is no 32-bit integer both give the fallback, so "high" becomes 5 for
// priority.
std::int32_t int32_attribute_or(const MailElement& item, std::string_view key,
                                std::int32_t fallback) {
  const auto text = stringAttribute(item, key);
  return text ? parse_int32(*text).value_or(fallback) : fallback;
}

std::string attribute_or_empty(const MailElement& item, std::string_view key) {
  return std::string(stringAttribute(item, key).value_or(""));
}

// Exact and case-sensitive: "completed" is not known.
bool is_known_status(std::string_view status) {
  constexpr std::array<std::string_view, 4> known = {"COMPLETED", "CANCELLED", "IN-PROCESS",
                                                     "NEEDS-ACTION"};
  return std::find(known.begin(), known.end(), status) != known.end();
}

// Text that is all white space gives an empty view.
std::string_view trim_white_space(std::string_view text) {
  constexpr std::string_view white_space = " \t\r\n\f\v";
  const std::size_t begin = text.find_first_not_of(white_space);
  if (begin == std::string_view::npos) return {};
  return text.substr(begin, text.find_last_not_of(white_space) - begin + 1);
}

// Trims each comma-separated piece and drops empty ones, so "Work, , Home " gives {"Work","Home"}.
std::vector<std::string> categories_of(std::string_view text) {
  std::vector<std::string> categories;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::string_view piece = trim_white_space(text.substr(0, comma));
    if (!piece.empty()) categories.emplace_back(piece);
    if (comma == std::string_view::npos) return categories;
    text.remove_prefix(comma + 1);
  }
}

// Unknown tags are ignored. A repeated tag overwrites the earlier value, except attendees, which
// accumulate. An unknown status leaves the one set before it.
void read_vtodo_child(const MailElement& child, TaskItem& task) {
  const std::string_view tag = child.tag;
  const std::string_view text = textOf(child);
  if (tag == "uid") {
    task.uid = text;
  } else if (tag == "summary") {
    task.summary = text;
  } else if (tag == "description") {
    task.description = text;
  } else if (tag == "dtstart") {
    task.dtStart = text;
  } else if (tag == "due") {
    task.due = text;
  } else if (tag == "priority") {
    // Text that is no 32-bit integer resets the field to its default, even after an earlier valid
    // child.
    task.priority = parse_int32(text).value_or(5);
  } else if (tag == "percent-complete") {
    task.percentComplete = parse_int32(text).value_or(0);
  } else if (tag == "sequence") {
    task.sequence = parse_int32(text).value_or(0);
  } else if (tag == "status") {
    if (is_known_status(text)) task.status = text;
  } else if (tag == "categories") {
    task.categories = categories_of(text);
  } else if (tag == "organizer") {
    task.organizer = organizer_from_element(child);
  } else if (tag == "attendee") {
    task.attendees.push_back(attendee_from_element(child));
  }
}

}  // namespace

// Over 99 is COMPLETED, 1 to 99 is IN-PROCESS, and 0 or below is NEEDS-ACTION. For example, 100
// gives COMPLETED and 50 gives IN-PROCESS.
std::string_view status_for_percentage(std::int32_t percent_complete) {
  if (percent_complete > 99) return "COMPLETED";
  if (percent_complete > 0) return "IN-PROCESS";
  return "NEEDS-ACTION";
}

TaskItem listed_task(const MailElement& item, std::string_view mailbox) {
  TaskItem task;
  // The search names the task's UID and the server's item identifier the other way round
  // from the record.
  task.uid = attribute_or_empty(item, "itemUID");
  task.itemUID = attribute_or_empty(item, "UID");
  for (const MailElement& child : item.children) {
    // The last summary child wins.
    if (child.tag == "summary") task.summary = textOf(child);
  }
  if (task.summary.empty()) task.summary = untitled;
  task.priority = int32_attribute_or(item, "priority", 5);
  task.percentComplete = int32_attribute_or(item, "percent-complete", 0);
  // The listing carries no status, so it is always derived from the percentage.
  task.status = status_for_percentage(task.percentComplete);
  task.dtStart = attribute_or_empty(item, "timeFrom");
  task.due = attribute_or_empty(item, "due");
  // Case-insensitive, so "YES" and "True" both count.
  const std::string organizer = to_lower_case(stringAttribute(item, "organizer").value_or(""));
  task.userIsOrganizer = organizer == "yes" || organizer == "true";
  // The attribute is a count; a missing or non-integer count means no attendees.
  task.hasAttendees = int32_attribute_or(item, "attendees", 0) > 0;
  task.mailbox = mailbox;
  return task;
}

TaskItem vtodo_task(const MailElement& vtodo, std::string_view mailbox, std::string_view item_uid) {
  TaskItem task;
  task.status = "NEEDS-ACTION";
  for (const MailElement& child : vtodo.children) read_vtodo_child(child, task);
  // A status the server states is kept whatever the percentage says.
  if (task.status == "NEEDS-ACTION" && task.percentComplete > 0) {
    task.status = status_for_percentage(task.percentComplete);
  }
  if (task.summary.empty()) task.summary = untitled;
  task.itemUID = item_uid;
  task.mailbox = mailbox;
  // Always false for a task read this way.
  task.userIsOrganizer = false;
  task.hasAttendees = !task.attendees.empty();
  return task;
}

}  // namespace tervalo::engine::calendar

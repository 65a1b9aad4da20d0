/*
 * Reads a TaskItem from the page's JSON record, and writes one back in the same shape. read_task
 * collects every member with its default and returns nullopt when any read failed. write_task
 * writes every field, including empty lists, and leaves out only a missing organizer.
 */
#include "calendar/task_item.hpp"

#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine::calendar {

std::optional<TaskItem> read_task(const json::Value& value) {
  json::LenientRecord fields(value);
  TaskItem task;
  // The second argument of each read is the value used in its place.
  task.uid = fields.text_or("uid", "");
  task.itemUID = fields.text_or("itemUID", "");
  task.summary = fields.text_or("summary", "");
  task.description = fields.text_or("description", "");
  task.priority = fields.int32_or("priority", 5);
  task.percentComplete = fields.int32_or("percentComplete", 0);
  task.status = fields.text_or("status", "");
  task.dtStart = fields.text_or("dtStart", "");
  task.due = fields.text_or("due", "");
  task.categories = fields.text_list_or_empty("categories");
  task.sequence = fields.int32_or("sequence", 0);
  task.mailbox = fields.text_or("mailbox", "");
  // Absent attendees become an empty list rather than nullopt.
  task.attendees = fields.optional_list<EventAttendee>("attendees", read_attendee)
                       .value_or(std::vector<EventAttendee>{});
  task.organizer = fields.optional_record<EventOrganizer>("organizer", read_organizer);
  task.userIsOrganizer = fields.boolean_or("userIsOrganizer", false);
  task.hasAttendees = fields.boolean_or("hasAttendees", false);
  // Checked once, after all reads, so a single failed member discards the whole task.
  if (!fields.ok()) return std::nullopt;
  return task;
}

void write_task(std::string& out, const TaskItem& task) {
  json::RecordWriter record(out);
  record.text("uid", task.uid);
  record.text("itemUID", task.itemUID);
  record.text("summary", task.summary);
  record.text("description", task.description);
  record.integer("priority", task.priority);
  record.integer("percentComplete", task.percentComplete);
  record.text("status", task.status);
  record.text("dtStart", task.dtStart);
  record.text("due", task.due);
  // Categories become a JSON array of strings; an empty list is written as [].
  json::write_list_member(record, "categories", task.categories,
                          [](std::string& list, const std::string& category) {
                            json::append_string_literal(list, category);
                          });
  record.integer("sequence", task.sequence);
  record.text("mailbox", task.mailbox);
  json::write_list_member(record, "attendees", task.attendees, write_attendee);
  // Without an organizer the member is left out entirely, not written as null.
  if (task.organizer) write_organizer(record.member("organizer"), *task.organizer);
  record.boolean("userIsOrganizer", task.userIsOrganizer);
  record.boolean("hasAttendees", task.hasAttendees);
}

}  // namespace tervalo::engine::calendar

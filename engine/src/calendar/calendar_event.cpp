/*
 * Converts CalendarEvent and its Alarm records to and from JSON. read_event pulls each field
 * through a LenientRecord, which notes a missing required field or a wrong type rather than
 * returning early; the event is rejected only at the single ok() check at the end. write_event
 * emits the same names in declaration order and leaves out optional members that hold nothing.
 * Organizer, attendee, recurrence and alarm values go through their own reader and writer pairs.
 */
#include "calendar/calendar_event.hpp"

#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"

namespace tervalo::engine::calendar {

namespace {

std::optional<Alarm> read_alarm(const json::Value& value) {
  json::LenientRecord fields(value);
  // Braced initialisers run left to right, so the fields are read in declared order, and ok() is
  // checked only after all three.
  Alarm alarm{fields.required_text("action"), fields.required_text("trigger"),
              fields.optional_text("description")};
  if (!fields.ok()) return std::nullopt;
  return alarm;
}

void write_alarm(std::string& out, const Alarm& alarm) {
  json::RecordWriter record(out);
  record.text("action", alarm.action);
  record.text("trigger", alarm.trigger);
  // The description is written only when present, matching optional_text on the read side; action
  // and trigger are always written.
  if (alarm.description) record.text("description", *alarm.description);
}

}  // namespace

std::optional<CalendarEvent> read_event(const json::Value& value) {
  json::LenientRecord fields(value);
  CalendarEvent event;
  event.uid = fields.required_text("uid");
  // Missing itemUID and calendar values become empty text, so they are not required, yet
  // write_event always writes them.
  event.itemUID = fields.text_or("itemUID", "");
  event.summary = fields.required_text("summary");
  event.description = fields.optional_text("description");
  event.location = fields.optional_text("location");
  event.dtStart = fields.required_text("dtStart");
  event.dtEnd = fields.required_text("dtEnd");
  // A missing allDay falls back to false, and a missing sequence falls back to 0.
  event.allDay = fields.boolean_or("allDay", false);
  event.busyStatus = fields.optional_text("busyStatus");
  event.accessClass = fields.optional_text("accessClass");
  event.priority = fields.optional_int32("priority");
  event.sequence = fields.int32_or("sequence", 0);
  event.calendar = fields.text_or("calendar", "");
  event.status = fields.optional_text("status");
  event.userIsOrganizer = fields.optional_boolean("userIsOrganizer");
  event.organizer = fields.optional_record<EventOrganizer>("organizer", read_organizer);
  event.attendees = fields.optional_list<EventAttendee>("attendees", read_attendee);
  event.recurrence = fields.optional_record<RecurrenceData>("recurrence", read_recurrence);
  event.recurrenceId = fields.optional_text("recurrenceId");
  event.alarms = fields.optional_list<Alarm>("alarms", read_alarm);
  // This is the only check, after every field is read, so one bad field rejects the whole event.
  if (!fields.ok()) return std::nullopt;
  return event;
}

void write_event(std::string& out, const CalendarEvent& event) {
  json::RecordWriter record(out);
  record.text("uid", event.uid);
  record.text("itemUID", event.itemUID);
  record.text("summary", event.summary);
  if (event.description) record.text("description", *event.description);
  if (event.location) record.text("location", *event.location);
  record.text("dtStart", event.dtStart);
  record.text("dtEnd", event.dtEnd);
  record.boolean("allDay", event.allDay);
  if (event.busyStatus) record.text("busyStatus", *event.busyStatus);
  if (event.accessClass) record.text("accessClass", *event.accessClass);
  // Priority is written only when set, while sequence is always written, even when it is 0.
  if (event.priority) record.integer("priority", *event.priority);
  record.integer("sequence", event.sequence);
  record.text("calendar", event.calendar);
  if (event.status) record.text("status", *event.status);
  if (event.userIsOrganizer) record.boolean("userIsOrganizer", *event.userIsOrganizer);
  if (event.organizer) write_organizer(record.member("organizer"), *event.organizer);
  if (event.attendees)
    json::write_list_member(record, "attendees", *event.attendees, write_attendee);
  if (event.recurrence) write_recurrence(record.member("recurrence"), *event.recurrence);
  if (event.recurrenceId) record.text("recurrenceId", *event.recurrenceId);
  if (event.alarms) json::write_list_member(record, "alarms", *event.alarms, write_alarm);
}

}  // namespace tervalo::engine::calendar

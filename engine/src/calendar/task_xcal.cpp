/*
 * Builds the xCal XML that publishes one TaskItem. task_xcal opens a fixed iCalendar, vCalendar
 * and vtodo envelope, then appends one element per property in a fixed order through the small
 * helpers, which escape every text value they write. Numbers go through the JSON integer writer,
 * so they appear as plain decimal text. Attendees are written last by append_attendee_xml in task
 * style, and the three envelope elements are then closed in reverse order.
 */
#include "calendar/task_xcal.hpp"

#include "json/json_write.hpp"
#include "utils/xml_escape.hpp"

namespace tervalo::engine::calendar {

namespace {

// The element name is written unescaped, so callers pass only literal names; only the value is
// escaped.
void append_element(std::string& out, std::string_view name, std::string_view value) {
  out.append("<").append(name).append(">");
  out += escapeXml(value);
  out.append("</").append(name).append(">");
}

// An empty value leaves the element out entirely instead of writing an empty one, e.g. a status of
// "" writes nothing.
void append_unless_empty(std::string& out, std::string_view name, std::string_view value) {
  if (!value.empty()) append_element(out, name, value);
}

void append_number(std::string& out, std::string_view name, std::int32_t value) {
  std::string text;
  json::append_integer(text, value);
  append_element(out, name, text);
}

// Joins with a bare comma and no spaces: {"Work","Home"} gives "Work,Home", and an empty vector
// gives "".
std::string joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const std::string& text : texts) {
    if (!out.empty()) out += ',';
    out += text;
  }
  return out;
}

}  // namespace

std::string task_xcal(const TaskItem& task) {
  std::string out =
      "<iCalendar xmlns=\"urn:ietf:params:xml:ns:xcal\"><vCalendar method=\"PUBLISH\" "
      "prodid=\"Velumbra Pro\" version=\"2.0\"><vtodo>";
  // uid and summary are always written, even when empty, while the other text properties below are
  // skipped when empty.
  append_element(out, "uid", task.uid);
  append_element(out, "summary", task.summary);
  append_unless_empty(out, "description", task.description);
  append_number(out, "priority", task.priority);
  append_number(out, "percent-complete", task.percentComplete);
  append_unless_empty(out, "status", task.status);
  append_unless_empty(out, "due", task.due);
  append_unless_empty(out, "dtstart", task.dtStart);
  // All categories go into a single element as one comma-joined text, not one element each.
  if (!task.categories.empty()) append_element(out, "categories", joined(task.categories));
  append_number(out, "sequence", task.sequence);
  // The organizer's name becomes the CN attribute only when it is present; its contact is the
  // element's text, and both are escaped.
  if (task.organizer) {
    out += "<organizer";
    if (task.organizer->name) out += " CN=\"" + escapeXml(*task.organizer->name) + "\"";
    out += ">" + escapeXml(task.organizer->contact) + "</organizer>";
  }
  for (const EventAttendee& attendee : task.attendees) {
    append_attendee_xml(out, attendee, PropertyStyle::task);
  }
  out += "</vtodo></vCalendar></iCalendar>";
  return out;
}

}  // namespace tervalo::engine::calendar

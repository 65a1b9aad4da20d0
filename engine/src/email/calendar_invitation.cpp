/*
 * Walks a MailElement tree depth first for the first text/calendar MIME part and turns its
 * iCalendar/vCalendar element into one JSON record. A calendar qualifies when its method is
 * REQUEST, PUBLISH or REPLY in any case, and when it has a vtodo, or failing that a vevent, with a
 * uid or a summary. read_component gathers the component's children into an Invitation whose texts
 * are views into the tree, so the tree must live until the record is written. The record also
 * carries the serialised iCalendar element and the part IDs of the calendar part's siblings under
 * a multipart parent.
 */
#include "email/calendar_invitation.hpp"

#include <charconv>
#include <cstdint>
#include <vector>

#include "json/json_record_writer.hpp"
#include "utils/unicode_case.hpp"
#include "utils/xml_node_writer.hpp"

namespace tervalo::engine {

namespace {

// Organizer entries leave partstat empty; every field is a view into the element tree.
struct Person {
  std::string_view name;
  std::string_view email;
  std::string_view partstat;
};

struct Invitation {
  std::string type;
  std::string method;
  std::string_view uid;
  std::string_view summary;
  // Absent when the tag is missing or its text is not a whole 32-bit integer.
  std::optional<std::int32_t> percentComplete;
  std::optional<std::int32_t> priority;
  std::string_view dtStart, dtEnd, due, location, status;
  std::optional<Person> organizer;
  std::vector<Person> attendees;
};

// An empty subtype matches any subtype, which is how the parent's multipart check is made.
bool is_mime(const MailElement& element, std::string_view type, std::string_view subtype) {
  return element.tag == "MIME" && stringAttribute(element, "type") == type &&
         (subtype.empty() || stringAttribute(element, "subtype") == subtype);
}

// A leading '+' is allowed, and the rest must parse completely: "+5" gives 5, while "5x", "+", ""
// and values outside the 32-bit range give nullopt.
std::optional<std::int32_t> parse_int32(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The two prefixes are stripped case-sensitively, so "MAILTO:a@x" gives a@x, but "Mailto:a@x"
// stays whole.
std::string_view mail_address(std::string_view text) {
  while (text.starts_with("MAILTO:")) text.remove_prefix(7);
  while (text.starts_with("mailto:")) text.remove_prefix(7);
  return text;
}

Person person(const MailElement& element, bool with_partstat) {
  return {stringAttribute(element, "CN").value_or(""), mail_address(textOf(element)),
          with_partstat ? stringAttribute(element, "PARTSTAT").value_or("") : std::string_view()};
}

// A repeated tag overwrites the earlier value, except attendees, which accumulate in order;
// unknown tags are ignored.
void read_component(const MailElement& component, Invitation& invitation) {
  for (const MailElement& child : component.children) {
    const std::string_view tag = child.tag;
    const std::string_view text = textOf(child);
    if (tag == "uid")
      invitation.uid = text;
    else if (tag == "summary")
      invitation.summary = text;
    else if (tag == "dtstart")
      invitation.dtStart = text;
    else if (tag == "dtend")
      invitation.dtEnd = text;
    else if (tag == "due")
      invitation.due = text;
    else if (tag == "location")
      invitation.location = text;
    else if (tag == "status")
      invitation.status = text;
    else if (tag == "percent-complete")
      invitation.percentComplete = parse_int32(text);
    else if (tag == "priority")
      invitation.priority = parse_int32(text);
    else if (tag == "organizer")
      invitation.organizer = person(child, false);
    else if (tag == "attendee")
      invitation.attendees.push_back(person(child, true));
  }
}

void write_person(std::string& out, const Person& person, bool with_partstat) {
  json::RecordWriter record(out);
  record.text_unless_empty("name", person.name);
  // The email is written even when it is empty; the name and partstat are written only when
  // present.
  record.text("email", person.email);
  if (with_partstat) record.text_unless_empty("partstat", person.partstat);
}

void write_attachment_parts(json::RecordWriter& record, const MailElement* parent,
                            const MailElement& candidate) {
  // Only the siblings of a part whose parent is multipart count as its attachments.
  if (parent == nullptr || !is_mime(*parent, "multipart", {})) return;
  std::string parts;
  for (const MailElement& sibling : parent->children) {
    if (&sibling == &candidate || sibling.tag != "MIME") continue;
    // Siblings without a partID are skipped. The name and size come from Type-name and
    // estimatedSize when those attributes exist.
    const std::string_view part_id = stringAttribute(sibling, "partID").value_or("");
    if (part_id.empty()) continue;
    parts += parts.empty() ? '[' : ',';
    json::RecordWriter part(parts);
    part.text("partId", part_id);
    if (const auto name = stringAttribute(sibling, "Type-name")) part.text("name", *name);
    if (const auto size = decimalAttribute(sibling, "estimatedSize"))
      part.unsigned_number("size", *size);
  }
  // The member appears only when at least one sibling was listed, the first of them having opened
  // the array with '['.
  if (!parts.empty()) record.member("attachmentParts") += parts + "]";
}

// The invitation of one text/calendar part, when it has one.
std::optional<std::string> invitation_of(const MailElement& candidate, const MailElement* parent) {
  const MailElement* calendar = firstChild(candidate, "iCalendar");
  const MailElement* vcalendar = calendar == nullptr ? nullptr : firstChild(*calendar, "vCalendar");
  if (vcalendar == nullptr) return std::nullopt;
  Invitation invitation;
  // Compared upper-cased, so "request" qualifies and is written as REQUEST.
  invitation.method = to_upper_case(stringAttribute(*vcalendar, "method").value_or(""));
  if (invitation.method != "REQUEST" && invitation.method != "PUBLISH" &&
      invitation.method != "REPLY")
    return std::nullopt;
  const MailElement* component = firstChild(*vcalendar, "vtodo");
  invitation.type = "vtodo";
  // A vtodo is preferred when the calendar holds both kinds.
  if (component == nullptr) {
    component = firstChild(*vcalendar, "vevent");
    invitation.type = "vevent";
  }
  if (component == nullptr) return std::nullopt;
  read_component(*component, invitation);
  if (invitation.uid.empty() && invitation.summary.empty()) return std::nullopt;

  std::string out;
  {
    json::RecordWriter record(out);
    record.text("type", invitation.type);
    record.text("method", invitation.method);
    record.text("uid", invitation.uid);
    record.text("summary", invitation.summary);
    if (invitation.percentComplete) record.integer("percentComplete", *invitation.percentComplete);
    if (invitation.priority) record.integer("priority", *invitation.priority);
    record.text_unless_empty("dtStart", invitation.dtStart);
    record.text_unless_empty("dtEnd", invitation.dtEnd);
    record.text_unless_empty("due", invitation.due);
    record.text_unless_empty("location", invitation.location);
    record.text_unless_empty("status", invitation.status);
    if (invitation.organizer)
      write_person(record.member("organizer"), *invitation.organizer, false);
    if (!invitation.attendees.empty()) {
      std::string& attendees = record.member("attendees");
      attendees += '[';
      for (std::size_t i = 0; i < invitation.attendees.size(); ++i) {
        if (i > 0) attendees += ',';
        write_person(attendees, invitation.attendees[i], true);
      }
      attendees += ']';
    }
    // The whole iCalendar element is serialised, not only the component read above.
    record.text("iCalendarXml", serializeXmlNode(elementSource(*calendar)));
    write_attachment_parts(record, parent, candidate);
  }
  return out;
}

std::optional<std::string> search(const MailElement& element, const MailElement* parent) {
  if (is_mime(element, "text", "calendar")) {
    // A calendar part answers for its whole subtree, whether or not it holds an invitation.
    return invitation_of(element, parent);
  }
  for (const MailElement& child : element.children) {
    // The parent becomes this element, so a calendar part found below sees its own parent for the
    // attachment list.
    if (auto found = search(child, &element)) return found;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> findInvitation(const MailElement& root) {
  return search(root, nullptr);
}

}  // namespace tervalo::engine

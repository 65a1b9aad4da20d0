/*
 * Converts a repetition rule between the page's JSON record, RecurrenceData and RRULE text.
 * buildRrule parses JSON, reads the record and renders the text. parseRrule parses the text and
 * writes it back as a JSON record, or as "null" for empty text. The same RecurrenceData therefore
 * feeds two writers: RRULE lists are joined with commas, and JSON lists become arrays.
 */
#include "calendar/recurrence_rule.hpp"

#include "json/json_parse.hpp"
#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"
#include "utils/number_text.hpp"

namespace tervalo::engine {

namespace calendar {

namespace {

// The RRULE form of a list: bare comma-separated values with no quotes, so {1,15} becomes "1,15"
// and {"MO","WE"} becomes "MO,WE".
template <typename Entry>
void append_joined(std::string& out, const std::vector<Entry>& entries) {
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    if constexpr (std::is_same_v<Entry, std::string>) {
      out += entries[i];
    } else {
      json::append_integer(out, entries[i]);
    }
  }
}

// Overloaded with the integer version below, so that write_list can serve both entry types: text
// is quoted, numbers are not.
void append_json_entry(std::string& out, const std::string& entry) {
  json::append_string_literal(out, entry);
}

void append_json_entry(std::string& out, std::int32_t entry) {
  json::append_integer(out, entry);
}

template <typename Entry>
void write_list(json::RecordWriter& record, std::string_view key,
                const std::vector<Entry>& entries) {
  json::write_list_member(record, key, entries, [](std::string& out, const Entry& entry) {
    append_json_entry(out, entry);
  });
}

template <typename Entry>
void add_list_part(std::string& out, std::string_view name,
                   const std::optional<std::vector<Entry>>& entries) {
  // An absent or empty list writes nothing, so a bare "BYDAY=" never appears.
  if (!entries || entries->empty()) return;
  out.append(";").append(name).append("=");
  append_joined(out, *entries);
}

// Always yields at least one piece. Empty text gives one empty piece, and "a;;b" gives "a", "" and
// "b".
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  for (;;) {
    const std::size_t end = text.find(separator);
    pieces.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

// Pieces that are not integers are dropped, so the list may end up empty.
std::vector<std::int32_t> integer_list(std::string_view value) {
  std::vector<std::int32_t> numbers;
  for (std::string_view piece : split(value, ',')) {
    // For example, "1,x,-1" gives {1,-1}.
    if (const auto number = parse_int32(piece)) numbers.push_back(*number);
  }
  return numbers;
}

}  // namespace

std::optional<RecurrenceData> read_recurrence(const json::Value& value) {
  json::LenientRecord fields(value);
  // The aggregate is filled by position, so these reads must stay in RecurrenceData's member
  // order. The braced initializer runs them in that order before ok() is checked.
  RecurrenceData rule{
      fields.required_text("frequency"),     fields.optional_int32("count"),
      fields.optional_text("until"),         fields.optional_int32("interval"),
      fields.optional_text_list("byDay"),    fields.optional_int32_list("byMonthDay"),
      fields.optional_int32_list("byMonth"), fields.optional_text("wkst"),
      fields.optional_int32_list("bySetPos")};
  if (!fields.ok()) return std::nullopt;
  return rule;
}

// frequency is always written. An absent optional is left out, while an engaged list is written
// even when empty.
void write_recurrence(std::string& out, const RecurrenceData& rule) {
  json::RecordWriter record(out);
  record.text("frequency", rule.frequency);
  if (rule.count) record.integer("count", *rule.count);
  if (rule.until) record.text("until", *rule.until);
  if (rule.interval) record.integer("interval", *rule.interval);
  if (rule.byDay) write_list(record, "byDay", *rule.byDay);
  if (rule.byMonthDay) write_list(record, "byMonthDay", *rule.byMonthDay);
  if (rule.byMonth) write_list(record, "byMonth", *rule.byMonth);
  if (rule.wkst) record.text("wkst", *rule.wkst);
  if (rule.bySetPos) write_list(record, "bySetPos", *rule.bySetPos);
}

// Parts come out in a fixed order whatever order they had when parsed. For example, WEEKLY with
// interval 1 and byDay {MO,WE} gives "FREQ=WEEKLY;BYDAY=MO,WE".
std::string rrule_text(const RecurrenceData& rule) {
  if (rule.frequency.empty()) return {};
  std::string out = "FREQ=" + rule.frequency;
  if (rule.count) {
    out += ";COUNT=";
    json::append_integer(out, *rule.count);
  }
  if (rule.until) out += ";UNTIL=" + *rule.until;
  // An interval of 1 is what a rule without one means.
  if (rule.interval && *rule.interval != 1) {
    out += ";INTERVAL=";
    json::append_integer(out, *rule.interval);
  }
  add_list_part(out, "BYDAY", rule.byDay);
  add_list_part(out, "BYMONTHDAY", rule.byMonthDay);
  add_list_part(out, "BYMONTH", rule.byMonth);
  if (rule.wkst) out += ";WKST=" + *rule.wkst;
  add_list_part(out, "BYSETPOS", rule.bySetPos);
  return out;
}

// Parts without "=" and unknown names are skipped, and a repeated name keeps its last value. A
// COUNT or INTERVAL that is no 32-bit integer leaves the field empty. For example,
// "FREQ=WEEKLY;BYDAY=MO,WE;X" gives a weekly rule with byDay {MO,WE}.
std::optional<RecurrenceData> parse_rrule_text(std::string_view rrule) {
  if (rrule.empty()) return std::nullopt;
  RecurrenceData rule;
  rule.frequency = "DAILY";
  for (std::string_view part : split(rrule, ';')) {
    const std::size_t equals = part.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view name = part.substr(0, equals);
    const std::string_view value = part.substr(equals + 1);
    // Names are matched case-sensitively, so "freq=WEEKLY" is ignored and leaves the rule daily.
    if (name == "FREQ") {
      rule.frequency = value;
    } else if (name == "COUNT") {
      rule.count = parse_int32(value);
    } else if (name == "UNTIL") {
      rule.until = value;
    } else if (name == "INTERVAL") {
      rule.interval = parse_int32(value);
    } else if (name == "BYDAY") {
      rule.byDay.emplace();
      for (std::string_view day : split(value, ',')) rule.byDay->emplace_back(day);
    } else if (name == "BYMONTHDAY") {
      rule.byMonthDay = integer_list(value);
    } else if (name == "BYMONTH") {
      rule.byMonth = integer_list(value);
    } else if (name == "BYSETPOS") {
      rule.bySetPos = integer_list(value);
    } else if (name == "WKST") {
      // Read as well as written, so a rule read from the server is published unchanged.
      rule.wkst = value;
    }
  }
  return rule;
}

}  // namespace calendar

std::string buildRrule(std::string_view rec_json) {
  const auto value = json::parse(rec_json);
  // Unparseable JSON and an unreadable record both give "", the same as a rule with an empty
  // frequency.
  if (!value) return {};
  const auto rule = calendar::read_recurrence(*value);
  return rule ? calendar::rrule_text(*rule) : std::string();
}

std::string parseRrule(std::string_view rrule) {
  const auto rule = calendar::parse_rrule_text(rrule);
  // Only empty text gives "null". Any other text gives a record, even one without a single valid
  // part.
  if (!rule) return "null";
  std::string out;
  calendar::write_recurrence(out, *rule);
  return out;
}

}  // namespace tervalo::engine

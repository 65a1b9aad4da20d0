#pragma once
// A repeating event's rule: the record `RecurrenceData` and its RRULE value text
// ("FREQ=WEEKLY;BYDAY=MO,WE"). The engine never expands a rule into occurrences.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_value.hpp"

namespace tervalo::engine {

namespace calendar {

struct RecurrenceData {
  std::string frequency;
  std::optional<std::int32_t> count;
  std::optional<std::string> until;
  std::optional<std::int32_t> interval;
  std::optional<std::vector<std::string>> byDay;
  std::optional<std::vector<std::int32_t>> byMonthDay;
  std::optional<std::vector<std::int32_t>> byMonth;
  std::optional<std::string> wkst;
  std::optional<std::vector<std::int32_t>> bySetPos;
};

// nullopt when frequency is missing or a member has the wrong type.
std::optional<RecurrenceData> read_recurrence(const json::Value& value);
void write_recurrence(std::string& out, const RecurrenceData& rule);

// The RRULE text with its parts in a fixed order; "" for an empty frequency. Values are
// written as they are: the rule is the page's own, nothing is validated.
std::string rrule_text(const RecurrenceData& rule);
// nullopt for the empty text; a rule without FREQ reads as daily.
std::optional<RecurrenceData> parse_rrule_text(std::string_view rrule);

}  // namespace calendar

// The RRULE text of a RecurrenceData; "" when rec_json is unreadable or has no frequency.
std::string buildRrule(std::string_view rec_json);

// RecurrenceData of an RRULE text; "null" for the empty text.
std::string parseRrule(std::string_view rrule);

}  // namespace tervalo::engine

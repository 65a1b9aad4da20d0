/*
 * Builds the server's XML rule element from a Rule's JSON, and reads a rule element given in JSON
 * element form back into Rule JSON. buildRuleXml goes through read_rule, so only a complete Rule
 * is written. parseRule is forgiving instead: it fills a default for anything missing and writes
 * through write_rule. Its output carries all six fields with every condition value set, so it can
 * be read again by buildRuleXml.
 */
#include "email/filter_rules.hpp"

#include <cstdint>
#include <limits>

#include "email/filter_rule.hpp"
#include "json/json_parse.hpp"
#include "utils/element_accessors.hpp"
#include "utils/number_text.hpp"
#include "utils/xml_escape.hpp"

namespace tervalo::engine {

namespace {

// Every attribute value goes through escapeXml, including the priority number and yes/no, so
// callers never escape.
void append_attribute(std::string& out, std::string_view name, std::string_view value) {
  out += ' ';
  out += name;
  out += "=\"";
  out += escapeXml(value);
  out += '"';
}

// A string is read as a signed 32-bit decimal number, an integer keeps its low 32 bits;
// anything else (a fraction, a word, no priority at all) is 0.
std::int32_t priority_of(const json::Value* member) {
  if (member == nullptr) return 0;
  if (member->is_string()) {
    // For example, "42" gives 42, while "3000000000" parses as 64-bit but lies above the 32-bit
    // range and becomes 0.
    const auto number = parse_int64(member->as_string());
    if (!number || *number < std::numeric_limits<std::int32_t>::min() ||
        *number > std::numeric_limits<std::int32_t>::max())
      return 0;
    return static_cast<std::int32_t>(*number);
  }
  if (member->kind() == json::Kind::integer) return static_cast<std::int32_t>(member->as_int());
  if (member->kind() == json::Kind::unsigned_integer) {
    return static_cast<std::int32_t>(member->as_big_uint());
  }
  return 0;
}

// The member under key when present, else the one under fallback; nullptr when neither is.
const json::Value* member_or(const json::Value& element, std::string_view key,
                             std::string_view fallback) {
  // A member that is present wins even when it has the wrong type: a non-string value hides _text,
  // and string_of then yields nullopt.
  const json::Value* member = element.find(key);
  return member != nullptr ? member : element.find(fallback);
}

std::optional<std::string> string_of(const json::Value* member) {
  if (member == nullptr || !member->is_string()) return std::nullopt;
  return member->as_string();
}

RuleCondition condition_of(const json::Value& element) {
  // Missing members default to field Subject, operator contains, an empty value and no headerName;
  // value falls back to the element's _text, so a condition element whose only content is the text
  // x gets value "x".
  return RuleCondition{string_of(element.find("field")).value_or("Subject"),
                       string_of(element.find("operator")).value_or("contains"),
                       string_of(member_or(element, "value", "_text")).value_or(""),
                       string_of(element.find("headerName"))};
}

RuleAction action_of(const json::Value& element) {
  // With neither type nor action the action becomes stop; its value stays absent, not empty, when
  // neither value nor _text is a string.
  return RuleAction{string_of(member_or(element, "type", "action")).value_or("stop"),
                    string_of(member_or(element, "value", "_text")),
                    string_of(element.find("flag"))};
}

}  // namespace

std::string buildRuleXml(std::string_view rule_json) {
  const std::optional<Rule> rule = read_rule(rule_json);
  // Empty text rather than a partial element lets callers detect a rule that read_rule rejected.
  if (!rule) return {};
  std::string out = "<rule";
  append_attribute(out, "name", rule->name);
  append_attribute(out, "priority", std::to_string(rule->priority));
  append_attribute(out, "enabled", rule->enabled ? "yes" : "no");
  out += "><match>" + escapeXml(rule->conditionMatch) + "</match>";
  for (const RuleCondition& condition : rule->conditions) {
    out += "<condition";
    append_attribute(out, "field", condition.field);
    append_attribute(out, "operator", condition.operator_name);
    if (condition.headerName) append_attribute(out, "headerName", *condition.headerName);
    out += '>' + escapeXml(condition.value) + "</condition>";
  }
  for (const RuleAction& action : rule->actions) {
    out += "<action";
    append_attribute(out, "type", action.type);
    if (action.flag) append_attribute(out, "flag", *action.flag);
    // An absent value writes an empty element body, the same as an empty string.
    out += '>' + escapeXml(action.value.value_or("")) + "</action>";
  }
  out += "</rule>";
  return out;
}

std::string parseRule(std::string_view item_json) {
  const auto item = json::parse(item_json);
  // Only text that fails to parse gives "{}"; otherwise every absent member takes the Rule
  // default.
  if (!item) return "{}";
  Rule rule;
  rule.name = jsonStringField(*item, "name");
  rule.priority = priority_of(item->find("priority"));
  const json::Value* enabled = item->find("enabled");
  // Only a boolean false or the string "no" disables the rule; absence, true, "yes", "0" or any
  // other value leaves it enabled.
  rule.enabled = enabled == nullptr || !((enabled->is_bool() && !enabled->as_bool()) ||
                                         (enabled->is_string() && enabled->as_string() == "no"));
  // Children other than match, condition and action are ignored, and conditions and actions keep
  // their element order.
  for (const json::Value& child : elementChildren(*item)) {
    const std::string_view tag = elementTagName(child);
    if (tag == "match") {
      // A later match child overwrites an earlier one, and a match without text resets the setting
      // to all.
      rule.conditionMatch = string_of(child.find("_text")).value_or("all");
    } else if (tag == "condition") {
      rule.conditions.push_back(condition_of(child));
    } else if (tag == "action") {
      rule.actions.push_back(action_of(child));
    }
  }
  return write_rule(rule);
}

}  // namespace tervalo::engine

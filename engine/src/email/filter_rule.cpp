/*
 * Reads and writes a Rule as JSON. read_rule parses the text once and pulls each field through a
 * LenientRecord, which keeps reading after a bad field; the rule is dropped only by the single
 * ok() check at the end. Conditions and actions are read element by element through read_condition
 * and read_action, and a failing element voids the whole rule. write_rule mirrors this with a
 * RecordWriter, writing optional members only when they are set.
 */
#include "email/filter_rule.hpp"

#include "json/json_parse.hpp"
#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"

namespace tervalo::engine {

namespace {

std::optional<RuleCondition> read_condition(const json::Value& value) {
  json::LenientRecord fields(value);
  RuleCondition condition;
  condition.field = fields.required_text("field");
  condition.operator_name = fields.required_text("operator");
  condition.value = fields.required_text("value");
  condition.headerName = fields.optional_text("headerName");
  // One check after every read covers the three required fields; headerName may be absent or null
  // without failing.
  if (!fields.ok()) return std::nullopt;
  return condition;
}

std::optional<RuleAction> read_action(const json::Value& value) {
  json::LenientRecord fields(value);
  RuleAction action;
  action.type = fields.required_text("type");
  action.value = fields.optional_text("value");
  action.flag = fields.optional_text("flag");
  if (!fields.ok()) return std::nullopt;
  return action;
}

void write_condition(json::RecordWriter& writer, const RuleCondition& condition) {
  writer.text("field", condition.field);
  writer.text("operator", condition.operator_name);
  writer.text("value", condition.value);
  // An absent optional member is left out rather than written as null, and read_condition accepts
  // that back as absent.
  if (condition.headerName) writer.text("headerName", *condition.headerName);
}

void write_action(json::RecordWriter& writer, const RuleAction& action) {
  writer.text("type", action.type);
  if (action.value) writer.text("value", *action.value);
  if (action.flag) writer.text("flag", *action.flag);
}

}  // namespace

std::optional<Rule> read_rule(std::string_view rule_json) {
  const auto value = json::parse(rule_json);
  if (!value) return std::nullopt;
  json::LenientRecord fields(*value);
  Rule rule;
  rule.name = fields.required_text("name");
  rule.priority = fields.required_int32("priority");
  rule.enabled = fields.required_boolean("enabled");
  // required_list hands each array element to read_condition, so one element that yields nullopt
  // fails the list and with it the rule.
  rule.conditions = fields.required_list<RuleCondition>("conditions", read_condition);
  rule.conditionMatch = fields.required_text("conditionMatch");
  rule.actions = fields.required_list<RuleAction>("actions", read_action);
  if (!fields.ok()) return std::nullopt;
  return rule;
}

std::string write_rule(const Rule& rule) {
  std::string out;
  {
    json::RecordWriter writer(out);
    writer.text("name", rule.name);
    writer.integer("priority", rule.priority);
    writer.boolean("enabled", rule.enabled);
    json::write_record_array(writer.member("conditions"), rule.conditions, write_condition);
    writer.text("conditionMatch", rule.conditionMatch);
    json::write_record_array(writer.member("actions"), rule.actions, write_action);
  }
  return out;
}

}  // namespace tervalo::engine

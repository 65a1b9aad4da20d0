#include "email/filter_rule.hpp"

#include <limits>

#include "json/json_parse.hpp"
#include "json/json_record_writer.hpp"
#include "utils/json_record_fields.hpp"

namespace tervalo::engine {

namespace {

std::optional<RuleCondition> read_condition(const json::Value& value) {
  RuleCondition condition;
  if (!value.is_object() || !read_text_field(value, "field", condition.field) ||
      !read_text_field(value, "operator", condition.operator_name) ||
      !read_text_field(value, "value", condition.value) ||
      !read_optional_text_field(value, "headerName", condition.headerName)) {
    return std::nullopt;
  }
  return condition;
}

std::optional<RuleAction> read_action(const json::Value& value) {
  RuleAction action;
  if (!value.is_object() || !read_text_field(value, "type", action.type) ||
      !read_optional_text_field(value, "value", action.value) ||
      !read_optional_text_field(value, "flag", action.flag)) {
    return std::nullopt;
  }
  return action;
}

bool read_priority(const json::Value& object, std::int32_t& priority) {
  const json::Value* member = object.find("priority");
  if (member == nullptr || member->kind() != json::Kind::integer) return false;
  const std::int64_t value = member->as_int();
  if (value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max()) {
    return false;
  }
  priority = static_cast<std::int32_t>(value);
  return true;
}

void write_condition(json::RecordWriter& writer, const RuleCondition& condition) {
  writer.text("field", condition.field);
  writer.text("operator", condition.operator_name);
  writer.text("value", condition.value);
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
  if (!value || !value->is_object()) return std::nullopt;
  Rule rule;
  const json::Value* enabled = value->find("enabled");
  if (!read_text_field(*value, "name", rule.name) || !read_priority(*value, rule.priority) ||
      enabled == nullptr || !enabled->is_bool() ||
      !read_list_field(*value, "conditions", rule.conditions, read_condition) ||
      !read_text_field(*value, "conditionMatch", rule.conditionMatch) ||
      !read_list_field(*value, "actions", rule.actions, read_action)) {
    return std::nullopt;
  }
  rule.enabled = enabled->as_bool();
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

#pragma once
// A mail filter rule, `Rule`: a name, a priority, conditions with how they combine, and
// actions. The engine fixes no list of fields, operators or action types; any text passes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::engine {

struct RuleCondition {
  std::string field;
  std::string operator_name;
  std::string value;
  std::optional<std::string> headerName;
};

struct RuleAction {
  std::string type;
  std::optional<std::string> value;
  std::optional<std::string> flag;
};

struct Rule {
  std::string name;
  std::int32_t priority = 0;
  bool enabled = true;
  std::vector<RuleCondition> conditions;
  std::string conditionMatch = "all";
  std::vector<RuleAction> actions;
};

// All six fields are required and optional members may be absent or null; nullopt for text
// that is not one JSON object, a member of another JSON type, a priority outside 32 bits, a
// condition without field, operator or value, or an action without type.
std::optional<Rule> read_rule(std::string_view rule_json);

// Fields in declared order, optional members left out when absent.
std::string write_rule(const Rule& rule);

}  // namespace tervalo::engine

#pragma once
// Mail filter rules in the server's XML form: writing a rule as a `rule` element and reading
// one (in the JSON element form) back into the record.
#include <string>
#include <string_view>

namespace tervalo::engine {

// <rule name priority enabled><match/><condition/>...<action/>...</rule>, every value
// escaped; "" when rule_json is not a readable Rule.
std::string buildRuleXml(std::string_view rule_json);

// A Rule from a rule element, missing members taking their defaults; "{}" when item_json is
// not JSON.
std::string parseRule(std::string_view item_json);

}  // namespace tervalo::engine

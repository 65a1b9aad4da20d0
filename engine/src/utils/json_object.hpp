#pragma once
// Builds a free-form JSON object from alternating keys and values:
//   make_object("name", name, "size", size)
// Keys end up in ascending byte order whatever order they are given in, as the page expects
// of every object the engine writes.
#include <string>
#include <string_view>
#include <utility>

#include "json/json_value.hpp"

namespace tervalo::engine {

inline void add_members(json::Object&) {}

template <typename Value, typename... Rest>
void add_members(json::Object& object, std::string_view key, Value&& value, Rest&&... rest) {
  object.insert_or_assign(std::string(key), json::Value(std::forward<Value>(value)));
  add_members(object, std::forward<Rest>(rest)...);
}

template <typename... Members>
json::Object make_object(Members&&... members) {
  json::Object object;
  add_members(object, std::forward<Members>(members)...);
  return object;
}

}  // namespace tervalo::engine

#pragma once
// Answers about the session: storage and message counters, the server's time, and named
// value lists.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string processSessionReadStatus(std::string_view data_json);
std::string processGetSummary(std::string_view data_json);
std::string processReadStatus(std::string_view data_json);
std::string processReadTime(std::string_view data_json);
std::string processSessionReadTime(std::string_view data_json);
std::string processSessionKnownValues(std::string_view data_json);
std::string processListKnownValues(std::string_view data_json);

}  // namespace tervalo::engine

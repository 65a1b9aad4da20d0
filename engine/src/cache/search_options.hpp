#pragma once
// What a cache search asks for: which folder, a text query, field tests, the sort and the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_result.hpp"

namespace tervalo::engine::cache {

struct SearchFilters {
  std::optional<bool> read;
  std::optional<bool> flagged;
  std::optional<bool> hasAttachment;
  std::optional<std::vector<std::string>> labels;
  std::optional<double> dateFrom;
  std::optional<double> dateTo;
};

struct SearchOptions {
  std::optional<std::string> folder;
  std::optional<std::string> query;
  std::optional<SearchFilters> filters;
  std::optional<std::string> sortField;
  std::optional<std::string> sortOrder;
  std::optional<std::uint32_t> limit;
  std::optional<std::uint32_t> offset;
};

// Every field optional, null meaning absent, other keys ignored; a wrong type, a negative or
// fractional limit or offset, or a key given twice fails the read.
json::Result<SearchOptions> read_search_options(std::string_view text);

}  // namespace tervalo::engine::cache

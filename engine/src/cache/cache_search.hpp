#pragma once
// Searching the mail cache: one folder or all, field tests and a text query, sorted by one
// field, one page answered with the number of matches.
#include <string>
#include <string_view>

#include "cache/email_index_record.hpp"
#include "cache/search_options.hpp"

namespace tervalo::engine {

namespace cache {

// The filters and the text query; query_lower is the query already lower-cased (empty: no test).
bool matchesSearch(const EmailIndex& entry, const SearchOptions& options, std::string_view query_lower);
// Whether a sorts before b for the sort field, ascending.
bool compareEntries(const EmailIndex& a, const EmailIndex& b, std::string_view field);

}  // namespace cache

// {"results": the page of entries, "total": the number of matches}; options that do not read
// answer no matches, as the empty cache does.
std::string cacheSearch(std::string_view options_json);

}  // namespace tervalo::engine

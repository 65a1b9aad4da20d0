#pragma once
// Searching the mail cache: one folder or all, field tests and a text query, sorted by one
// field, one page answered with the number of matches.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cache/entry_table.hpp"
#include "cache/search_options.hpp"
#include "cache/text_search.hpp"

namespace tervalo::engine {

namespace cache {

// The filters and the text query of one search, prepared once for all entries.
class SearchTest {
 public:
  // query_lower: the query already lower-cased (empty: no text test).
  SearchTest(const SearchOptions& options, std::string_view query_lower);
  bool matchesSearch(const StoredEntry& entry) const;

 private:
  bool passes_filters(const StoredEntry& entry) const;
  bool contains_query(const StoredEntry& entry) const;

  std::uint32_t mark_mask_ = 0;
  std::uint32_t mark_want_ = 0;
  // The wanted labels as JSON string literals, as they stand in an entry's list of labels.
  std::vector<std::string> label_literals_;
  std::uint32_t label_bits_ = 0;
  bool any_label_ = false;
  std::optional<double> date_from_;
  std::optional<double> date_to_;
  std::string query_;
  FoldedQuery folded_;
  // A query with a zero byte could match across the zero bytes that part the searched fields.
  bool fields_one_by_one_ = false;
};

}  // namespace cache

// {"results": the page of entries, "total": the number of matches}; options that do not read
// answer no matches, as the empty cache does.
std::string cacheSearch(std::string_view options_json);

}  // namespace tervalo::engine

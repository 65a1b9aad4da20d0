#include "cache/cache_search.hpp"

#include <algorithm>
#include <vector>

#include "cache/cache_slot.hpp"
#include "json/json_write.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine {

namespace cache {

namespace {

bool passes_filters(const EmailIndex& entry, const SearchFilters& filters) {
  if (filters.read && entry.read != *filters.read) return false;
  if (filters.flagged && entry.flagged != *filters.flagged) return false;
  if (filters.hasAttachment && entry.hasAttachment != *filters.hasAttachment) return false;
  if (filters.labels && !filters.labels->empty()) {
    const bool carries_one = std::ranges::any_of(*filters.labels, [&](const std::string& label) {
      return std::ranges::find(entry.labels, label) != entry.labels.end();
    });
    if (!carries_one) return false;
  }
  if (filters.dateFrom && !(entry.date >= *filters.dateFrom)) return false;
  if (filters.dateTo && !(entry.date <= *filters.dateTo)) return false;
  return true;
}

bool contains_query(const EmailIndex& entry, std::string_view query_lower) {
  auto has = [&](std::string_view text) { return text.find(query_lower) != std::string_view::npos; };
  return has(entry.subjectLower) || has(entry.fromEmail) || has(entry.fromLower) ||
         has(entry.toLower) || (entry.bodyText && has(entry.bodyLower));
}

constexpr std::string_view empty_answer = R"({"results":[],"total":0})";

}  // namespace

bool matchesSearch(const EmailIndex& entry, const SearchOptions& options, std::string_view query_lower) {
  if (options.filters && !passes_filters(entry, *options.filters)) return false;
  return query_lower.empty() || contains_query(entry, query_lower);
}

bool compareEntries(const EmailIndex& a, const EmailIndex& b, std::string_view field) {
  if (field == "from") return a.fromEmail < b.fromEmail;
  if (field == "subject") return a.subjectLower < b.subjectLower;
  if (field == "size") return a.size < b.size;
  // A date that is not a number compares equal to every other: `<` is false both ways.
  return a.date < b.date;
}

}  // namespace cache

std::string cacheSearch(std::string_view options_json) {
  using cache::EmailIndex;
  const auto options = cache::read_search_options(options_json);
  const cache::CacheStore* store = cache::current_store();
  if (!options || store == nullptr) return std::string(cache::empty_answer);

  const std::string query_lower = options->query ? to_lower_case(*options->query) : std::string();
  std::vector<const EmailIndex*> matches;
  auto gather = [&](const cache::FolderStore& folder) {
    for (const auto& [uid, entry] : folder.emails) {
      if (cache::matchesSearch(entry, *options, query_lower)) matches.push_back(&entry);
    }
  };
  if (options->folder) {
    const auto found = store->folders.find(*options->folder);
    if (found != store->folders.end()) gather(found->second);
  } else {
    for (const auto& [name, folder] : store->folders) gather(folder);
  }

  const std::string field = options->sortField.value_or("date");
  const bool descending = !options->sortOrder || *options->sortOrder == "desc";
  const std::size_t total = matches.size();
  const std::size_t first = std::min<std::size_t>(options->offset.value_or(0), total);
  const std::size_t end =
      options->limit ? std::min<std::size_t>(total, first + *options->limit) : total;

  // Equal entries are ordered by their gathering position, which makes the order total: the
  // answer is that of a stable sort, and only the entries up to the page's end need sorting.
  std::vector<std::uint32_t> order(total);
  for (std::uint32_t i = 0; i < total; ++i) order[i] = i;
  auto sort_by = [&](auto before) {
    auto less = [&](std::uint32_t a, std::uint32_t b) {
      const EmailIndex& x = *matches[a];
      const EmailIndex& y = *matches[b];
      if (descending ? before(y, x) : before(x, y)) return true;
      if (descending ? before(x, y) : before(y, x)) return false;
      return a < b;
    };
    if (end == total) {
      std::sort(order.begin(), order.end(), less);
    } else {
      std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(end), order.end(), less);
    }
  };
  // The field is chosen once, not on each comparison.
  if (field == "from" || field == "subject" || field == "size") {
    sort_by([&](const EmailIndex& a, const EmailIndex& b) { return cache::compareEntries(a, b, field); });
  } else {
    sort_by([](const EmailIndex& a, const EmailIndex& b) { return a.date < b.date; });
  }

  std::string out = "{\"results\":[";
  for (std::size_t i = first; i < end; ++i) {
    if (i > first) out += ',';
    cache::write_email_index(out, *matches[order[i]]);
  }
  out += "],\"total\":";
  json::append_unsigned(out, static_cast<std::uint32_t>(total));
  out += '}';
  return out;
}

}  // namespace tervalo::engine

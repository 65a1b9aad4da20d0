/*
 * Answers a search over the cached entries. cacheSearch reads the options, builds one SearchTest,
 * and collects pointers to every matching entry of one folder or of all folders. SearchTest turns
 * the filters into a mark mask, label bits and label literals once, so each entry is tested
 * without any further parsing of the options. The matches are then ordered by one chosen key:
 * sorting stops at the page's end, and ties are broken by gathering position. The page's entries
 * are written together with the total number of matches.
 */
#include "cache/cache_search.hpp"

#include <algorithm>
#include <vector>

#include "cache/cache_slot.hpp"
#include "cache/email_index_record.hpp"
#include "cache/label_list.hpp"
#include "json/json_write.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine {

namespace cache {

namespace {

// Given both for options that do not read and for no cache.
constexpr std::string_view empty_answer = R"({"results":[],"total":0})";

// An unset filter leaves the mark out of the mask, so it is not tested. With read=false, the read
// bit goes into the mask but not into want, so only entries without the read mark pass.
void want_mark(std::uint32_t& mask, std::uint32_t& want, Mark mark,
               const std::optional<bool>& value) {
  if (!value) return;
  mask |= bit(mark);
  if (*value) want |= bit(mark);
}

}  // namespace

SearchTest::SearchTest(const SearchOptions& options, std::string_view query_lower)
    : query_(query_lower), folded_(query_lower) {
  // A zero byte in the query turns off the one-pass search over the joined fields in
  // contains_query.
  fields_one_by_one_ = query_lower.find('\0') != std::string_view::npos;
  if (!options.filters) return;
  const SearchFilters& filters = *options.filters;
  want_mark(mark_mask_, mark_want_, Mark::read, filters.read);
  want_mark(mark_mask_, mark_want_, Mark::flagged, filters.flagged);
  want_mark(mark_mask_, mark_want_, Mark::hasAttachment, filters.hasAttachment);
  // An empty label list means no label test at all.
  if (filters.labels && !filters.labels->empty()) {
    any_label_ = true;
    for (const std::string& label : *filters.labels) {
      std::string literal;
      // Each wanted label is kept as a JSON string literal, so it can be compared with the
      // literals of an entry's stored list without decoding them.
      json::append_string_literal(literal, label);
      label_bits_ |= label_bit(literal);
      label_literals_.push_back(std::move(literal));
    }
  }
  // Both date bounds are inclusive, as the >= and <= tests show.
  date_from_ = filters.dateFrom;
  date_to_ = filters.dateTo;
}

bool SearchTest::passes_filters(const StoredEntry& entry) const {
  // Every mark in the mask must have exactly the wanted value; marks outside the mask are ignored.
  if ((entry.marks() & mark_mask_) != mark_want_) return false;
  if (date_from_ && !(entry.date() >= *date_from_)) return false;
  if (date_to_ && !(entry.date() <= *date_to_)) return false;
  if (any_label_) {
    // When the entry shares no bit with the wanted labels, it is rejected without reading its
    // labels. A shared bit is then confirmed by comparing the literals exactly.
    if ((entry.label_bits() & label_bits_) == 0) return false;
    bool holds = false;
    for_each_literal(entry.text(Text::labels), [&](std::string_view literal) {
      // One wanted label present in the entry is enough.
      holds = holds || std::ranges::find(label_literals_, literal) != label_literals_.end();
    });
    return holds;
  }
  return true;
}

bool SearchTest::contains_query(const StoredEntry& entry) const {
  // Fast path: one folded search over the entry's whole search region, used when the query has no
  // zero byte and the entry is foldable.
  if (!fields_one_by_one_ && entry.foldable()) return folded_.found_in(entry.search_region());
  // subjectLower and fromEmail are searched exactly; from, to and the body as lower-cased.
  auto has = [&](std::string_view text) { return text.find(query_) != std::string_view::npos; };
  return has(entry.text(Text::subjectLower)) || has(entry.text(Text::fromEmail)) ||
         folded_.found_in(entry.search_field(StoredEntry::from_search_field)) ||
         folded_.found_in(entry.search_field(StoredEntry::to_search_field)) ||
         folded_.found_in(entry.search_field(StoredEntry::body_search_field));
}

bool SearchTest::matchesSearch(const StoredEntry& entry) const {
  // An empty query matches every entry that passes the filters.
  return passes_filters(entry) && (query_.empty() || contains_query(entry));
}

}  // namespace cache

namespace {

using cache::StoredEntry;

// The positions, in matches, of the sorted page's entries. Equal entries are ordered by their
// gathering position, which makes the order total: the answer is that of a stable sort, and only
// the entries up to the page's end need sorting.
template <class Key>
std::vector<std::uint32_t> sorted_page(const std::vector<const StoredEntry*>& matches, Key key_of,
                                       bool descending, std::size_t end) {
  using KeyType = decltype(key_of(*matches.front()));
  struct Keyed {
    KeyType key;
    std::uint32_t position;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(matches.size());
  for (std::uint32_t i = 0; i < matches.size(); ++i) keyed.push_back({key_of(*matches[i]), i});
  // descending reverses only the comparison of keys; ties still go by ascending position. For
  // dates 5, 7, 5 in descending order, the positions come out as 1, 0, 2.
  auto less = [descending](const Keyed& a, const Keyed& b) {
    if (descending ? b.key < a.key : a.key < b.key) return true;
    if (descending ? a.key < b.key : b.key < a.key) return false;
    return a.position < b.position;
  };
  // end never exceeds matches.size(), because cacheSearch clamps it to total. A full sort is used
  // when the page reaches the last match.
  const auto page_end = keyed.begin() + static_cast<std::ptrdiff_t>(end);
  if (page_end == keyed.end()) {
    std::sort(keyed.begin(), keyed.end(), less);
  } else {
    std::partial_sort(keyed.begin(), page_end, keyed.end(), less);
  }
  // order holds only the first end positions, which are all the page reads.
  std::vector<std::uint32_t> order(end);
  for (std::size_t i = 0; i < end; ++i) order[i] = keyed[i].position;
  return order;
}

}  // namespace

std::string cacheSearch(std::string_view options_json) {
  const auto options = cache::read_search_options(options_json);
  const cache::CacheStore* store = cache::current_store();
  if (!options || store == nullptr) return std::string(cache::empty_answer);

  // The query is lower-cased once here. SearchTest expects it already lower-cased.
  const std::string query_lower = options->query ? to_lower_case(*options->query) : std::string();
  const cache::SearchTest test(*options, query_lower);
  std::vector<const StoredEntry*> matches;
  auto gather = [&](const cache::FolderStore& folder) {
    folder.emails.for_each([&](const StoredEntry& entry) {
      if (test.matchesSearch(entry)) matches.push_back(&entry);
    });
  };
  if (options->folder) {
    // An unknown folder gathers nothing, so the answer has no results and a total of 0.
    const auto found = store->folders.find(*options->folder);
    if (found != store->folders.end()) gather(found->second);
  } else {
    for (const auto& [name, folder] : store->folders) gather(folder);
  }

  const std::string field = options->sortField.value_or("date");
  // The order is descending unless sortOrder is given and differs from "desc", so "asc" or any
  // other text sorts ascending.
  const bool descending = !options->sortOrder || *options->sortOrder == "desc";
  const std::size_t total = matches.size();
  const std::size_t first = std::min<std::size_t>(options->offset.value_or(0), total);
  // With total 45, offset 40 and limit 20, first is 40 and end is 45, so five entries are
  // answered. Because first is at most total, end is never below first.
  const std::size_t end =
      options->limit ? std::min<std::size_t>(total, first + *options->limit) : total;

  // The sort key is chosen once, not on each comparison: fromEmail for "from", subjectLower
  // for "subject", the size, or else the date. Dates are never NaN (JSON has no such number),
  // so they always order.
  std::vector<std::uint32_t> order;
  // With no entry up to the page's end, nothing is sorted and the loop below visits nothing.
  if (end > 0) {
    if (field == "from") {
      order = sorted_page(
          matches, [](const StoredEntry& e) { return e.text(cache::Text::fromEmail); }, descending,
          end);
    } else if (field == "subject") {
      order = sorted_page(
          matches, [](const StoredEntry& e) { return e.text(cache::Text::subjectLower); },
          descending, end);
    } else if (field == "size") {
      order = sorted_page(
          matches, [](const StoredEntry& e) { return e.size(); }, descending, end);
    } else {
      order = sorted_page(
          matches, [](const StoredEntry& e) { return e.date(); }, descending, end);
    }
  }

  std::string out = "{\"results\":[";
  cache::append_entries_json(
      out,
      [&](auto visit) {
        // Positions first to end-1 of the sorted order pick the page's entries out of matches.
        for (std::size_t i = first; i < end; ++i) visit(matches[order[i]]->view());
      },
      32);
  out += "],\"total\":";
  // total counts every match, not just the entries of the page.
  json::append_unsigned(out, static_cast<std::uint32_t>(total));
  out += '}';
  return out;
}

}  // namespace tervalo::engine

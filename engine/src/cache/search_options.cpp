/*
 * Parses the JSON text of a search request into SearchOptions, with its filters as a nested
 * record. read_record hands each known key's index to a switch whose cases follow the field
 * tables' order. Every value goes through read_nullable, so a null leaves the optional empty, just
 * as an absent key does. reader.finish() is called after the record, and its failure fails the
 * whole read.
 */
#include "cache/search_options.hpp"

#include <array>

#include "json/json_reader.hpp"
#include "json/json_record_reader.hpp"

namespace tervalo::engine::cache {

namespace {

// Every option and every filter may be left out.
constexpr std::array<json::FieldRule, 7> option_fields = {{
    {"folder", json::Presence::optional},
    {"query", json::Presence::optional},
    {"filters", json::Presence::optional},
    {"sortField", json::Presence::optional},
    {"sortOrder", json::Presence::optional},
    {"limit", json::Presence::optional},
    {"offset", json::Presence::optional},
}};
constexpr json::RecordShape option_shape{"SearchOptions", option_fields, false};
constexpr std::array<json::FieldRule, 6> filter_fields = {{
    {"read", json::Presence::optional},
    {"flagged", json::Presence::optional},
    {"hasAttachment", json::Presence::optional},
    {"labels", json::Presence::optional},
    {"dateFrom", json::Presence::optional},
    {"dateTo", json::Presence::optional},
}};
constexpr json::RecordShape filter_shape{"SearchFilters", filter_fields, false};

// Reads a value that may be null (leaving out absent) with read_value.
template <class T, class ReadValue>
json::Result<void> read_nullable(json::Reader& reader, std::optional<T>& out,
                                 ReadValue read_value) {
  // Peeks first so that a null is consumed by read_null and the value reader never sees it.
  auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  if (*token == json::Token::null) {
    out.reset();
    return reader.read_null();
  }
  auto value = read_value();
  if (!value) return std::unexpected(value.error());
  // out changes only once a value is read in full; on an error it keeps what it held.
  out = std::move(*value);
  return {};
}

// Reads the filters object with its own field table, from the filters case of read_search_options
// and on the same reader.
json::Result<SearchFilters> read_filters(json::Reader& reader) {
  SearchFilters filters;
  auto read_bool = [&] { return reader.read_bool(); };
  auto read_f64 = [&] { return reader.read_f64(); };
  auto ok = json::read_record(reader, filter_shape, [&](json::Reader&, std::size_t index) {
    switch (index) {
      case 0:
        return read_nullable(reader, filters.read, read_bool);
      case 1:
        return read_nullable(reader, filters.flagged, read_bool);
      case 2:
        return read_nullable(reader, filters.hasAttachment, read_bool);
      case 3:
        // Labels are read as a list of texts into a fresh vector, which replaces filters.labels
        // only on success.
        return read_nullable(reader, filters.labels,
                             [&]() -> json::Result<std::vector<std::string>> {
                               std::vector<std::string> labels;
                               if (auto read = json::read_text_list(reader, labels); !read)
                                 return std::unexpected(read.error());
                               return labels;
                             });
      case 4:
        return read_nullable(reader, filters.dateFrom, read_f64);
      default:
        return read_nullable(reader, filters.dateTo, read_f64);
    }
  });
  if (!ok) return std::unexpected(ok.error());
  return filters;
}

}  // namespace

json::Result<SearchOptions> read_search_options(std::string_view text) {
  json::Reader reader(text);
  SearchOptions options;
  auto read_text = [&] { return reader.read_string(); };
  auto read_u32 = [&] { return reader.read_u32(); };
  auto ok = json::read_record(reader, option_shape, [&](json::Reader&, std::size_t index) {
    switch (index) {
      case 0:
        return read_nullable(reader, options.folder, read_text);
      case 1:
        return read_nullable(reader, options.query, read_text);
      case 2:
        // A null filters value leaves options.filters empty rather than holding filters with every
        // test empty.
        return read_nullable(reader, options.filters, [&] { return read_filters(reader); });
      case 3:
        return read_nullable(reader, options.sortField, read_text);
      case 4:
        return read_nullable(reader, options.sortOrder, read_text);
      case 5:
        return read_nullable(reader, options.limit, read_u32);
      default:
        return read_nullable(reader, options.offset, read_u32);
    }
  });
  // finish runs only after a successful record, and its error replaces that success.
  if (ok) ok = reader.finish();
  if (!ok) return std::unexpected(ok.error());
  return options;
}

}  // namespace tervalo::engine::cache

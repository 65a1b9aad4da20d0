#include "cache/search_options.hpp"

#include <array>

#include "cache/record_fields.hpp"
#include "json/json_reader.hpp"

namespace tervalo::engine::cache {

namespace {

constexpr std::array<std::string_view, 7> option_fields = {
    "folder", "query", "filters", "sortField", "sortOrder", "limit", "offset"};
constexpr std::array<std::string_view, 6> filter_fields = {"read",   "flagged",  "hasAttachment",
                                                           "labels", "dateFrom", "dateTo"};

// Reads a value that may be null (leaving out absent) with read_value.
template <class T, class ReadValue>
json::Result<void> read_nullable(json::Reader& reader, std::optional<T>& out,
                                 ReadValue read_value) {
  auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  if (*token == json::Token::null) {
    out.reset();
    return reader.read_null();
  }
  auto value = read_value();
  if (!value) return std::unexpected(value.error());
  out = std::move(*value);
  return {};
}

// Reads an object's members with read_field(index), skipping the keys it does not name.
template <std::size_t N, class ReadField>
json::Result<void> read_record(json::Reader& reader, const std::array<std::string_view, N>& names,
                               std::string_view expected, ReadField read_field) {
  FieldTracker fields(names);
  if (auto ok = reader.begin_object(expected); !ok) return ok;
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    const int index = fields.index_of(key);
    json::Result<void> ok = index < 0 ? reader.skip_value() : fields.mark(reader, index);
    if (ok && index >= 0) ok = read_field(index);
    if (!ok) return ok;
  }
}

json::Result<SearchFilters> read_filters(json::Reader& reader) {
  SearchFilters filters;
  auto read_bool = [&] { return reader.read_bool(); };
  auto read_f64 = [&] { return reader.read_f64(); };
  auto ok = read_record(reader, filter_fields, "struct SearchFilters", [&](int index) {
    switch (index) {
      case 0:
        return read_nullable(reader, filters.read, read_bool);
      case 1:
        return read_nullable(reader, filters.flagged, read_bool);
      case 2:
        return read_nullable(reader, filters.hasAttachment, read_bool);
      case 3:
        return read_nullable(reader, filters.labels,
                             [&]() -> json::Result<std::vector<std::string>> {
                               std::vector<std::string> labels;
                               if (auto read = read_string_list(reader, labels); !read)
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
  auto ok = read_record(reader, option_fields, "struct SearchOptions", [&](int index) {
    switch (index) {
      case 0:
        return read_nullable(reader, options.folder, read_text);
      case 1:
        return read_nullable(reader, options.query, read_text);
      case 2:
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
  if (ok) ok = reader.finish();
  if (!ok) return std::unexpected(ok.error());
  return options;
}

}  // namespace tervalo::engine::cache

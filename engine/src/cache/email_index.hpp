#pragma once
// Building cache entries from raw message items: folder-report elements of the server protocol
// or summary records, and storing a page of them in one call.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cache/email_index_record.hpp"
#include "json/json_value.hpp"

namespace tervalo::engine {

namespace cache {

EmailIndex buildEmailIndex(const json::Value& item, std::string_view folder,
                           std::string_view username, double now);
// (milliseconds since 1970 read as UTC, the date text); the compact server form becomes ISO text.
std::pair<double, std::string> readIndexDate(std::string_view text);
std::string mailAddressOf(std::string_view text);
std::vector<std::string> mailAddressList(std::string_view text);
std::string entryPriority(std::string_view text);

}  // namespace cache

// The entry of one raw item, without bodyText; "{}" when item_json is not JSON.
std::string createEmailIndex(std::string_view item_json, std::string_view folder,
                             std::string_view username);
// One entry per element; "[]" when items_json is not a JSON array.
std::string createEmailIndexBatch(std::string_view items_json, std::string_view folder,
                                  std::string_view username);
// Builds and stores the entries under their uids, creating the folder; the number of elements,
// 0 when items_json is not an array or no cache is loaded.
std::uint32_t cacheIndexAndStore(std::string_view items_json, std::string_view folder,
                                 std::string_view username);

}  // namespace tervalo::engine

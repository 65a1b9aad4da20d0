#pragma once
// The per-user cache file's text: the whole store as one compact JSON object, streamed between
// text and structs without an intermediate JSON tree.
#include <string>
#include <string_view>

#include "cache/cache_slot.hpp"
#include "json/json_result.hpp"

namespace tervalo::engine::cache {

// Exactly one JSON value with only white space after it; the error is the reader's message.
json::Result<CacheStore> read_cache_file(std::string_view text);
std::string write_cache_file(const CacheStore& store);

}  // namespace tervalo::engine::cache

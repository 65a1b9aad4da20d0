#pragma once
// Datasets: one value by key, a listing, and the subset names.
#include <string>
#include <string_view>

namespace tervalo::engine {

// The value of the first entry whose key (or name) equals key, any JSON kind; the first
// entry when key is empty; null when none matches.
std::string processDatasetGet(std::string_view data_json, std::string_view key);
std::string processDatasetList(std::string_view data_json);
std::string processDatasetSubsets(std::string_view data_json);

}  // namespace tervalo::engine

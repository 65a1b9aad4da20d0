#pragma once
// A small file table for tests, built in memory from plain contents.
#include <map>
#include <string>
#include <vector>

#include "embedded/embedded_file_table.hpp"
#include "embedded/testing/stored_brotli.hpp"

namespace tervalo::testing {

class TestFileTable {
 public:
  // Keys are the table's keys ("/app.js"); the map keeps them in byte order as the table needs.
  explicit TestFileTable(const std::map<std::string, std::string>& files) {
    for (const auto& [key, content] : files) add(key, stored_brotli(content));
  }
  // Stores `stream` as it is, for entries whose stream is damaged on purpose.
  void add(const std::string& key, const std::vector<unsigned char>& stream) {
    keys_.push_back(key);
    entries_.push_back({{}, blob_.size(), stream.size()});
    blob_.insert(blob_.end(), stream.begin(), stream.end());
  }
  // Valid while this object lives and is not changed.
  EmbeddedFileTable table() {
    for (std::size_t i = 0; i < entries_.size(); ++i) entries_[i].key = keys_[i];
    return EmbeddedFileTable{blob_.data(), entries_};
  }

 private:
  std::vector<std::string> keys_;
  std::vector<EmbeddedFileEntry> entries_;
  std::vector<unsigned char> blob_;
};

}  // namespace tervalo::testing

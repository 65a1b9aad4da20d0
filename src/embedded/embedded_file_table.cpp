/*
 * Looks up a file by exact key with a binary search over the sorted index, then decompresses the
 * matching slice of the blob.
 */
#include "embedded/embedded_file_table.hpp"

#include <algorithm>

#include "embedded/brotli_stream.hpp"

namespace tervalo {

const EmbeddedFileEntry* find_embedded_entry(const EmbeddedFileTable& table, std::string_view key) {
  const auto entries = table.entries;
  // lower_bound needs the entries sorted by this same byte-order comparison; it returns the first
  // key not below the wanted one, so only an equal key counts.
  const auto it = std::lower_bound(
      entries.begin(), entries.end(), key,
      [](const EmbeddedFileEntry& entry, std::string_view wanted) { return entry.key < wanted; });
  if (it == entries.end() || it->key != key) return nullptr;
  return &*it;
}

std::expected<std::string, EmbeddedFileError> get_embedded_file(const EmbeddedFileTable& table,
                                                                std::string_view key) {
  const EmbeddedFileEntry* entry = find_embedded_entry(table, key);
  if (entry == nullptr) return std::unexpected(EmbeddedFileError::not_found);
  auto content = brotli_decompress({table.blob + entry->offset, entry->size});
  if (!content) return std::unexpected(EmbeddedFileError::corrupt);
  return std::move(*content);
}

}  // namespace tervalo

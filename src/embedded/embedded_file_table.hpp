#pragma once
// The web application's files as they are built into the program: one read-only blob of Brotli
// streams and an index of keys sorted in byte order, both generated at build time.
#include <cstddef>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tervalo {

struct EmbeddedFileEntry {
  std::string_view key;  // "/" and the file's path below the build folder, e.g. "/app.js"
  std::size_t offset;    // where the file's Brotli stream starts in the blob
  std::size_t size;      // the stream's length in bytes
};

struct EmbeddedFileTable {
  const unsigned char* blob;
  std::span<const EmbeddedFileEntry> entries;  // sorted by key, byte for byte
};

enum class EmbeddedFileError {
  not_found,  // no entry has the key
  corrupt,    // the stored stream does not decode
};

// The entry with exactly this key, or nullptr.
const EmbeddedFileEntry* find_embedded_entry(const EmbeddedFileTable& table, std::string_view key);

// The decompressed content of the file with exactly this key.
std::expected<std::string, EmbeddedFileError> get_embedded_file(const EmbeddedFileTable& table,
                                                                std::string_view key);

}  // namespace tervalo

#pragma once
// A cached folder's sync point, as the offline synchronisation stores it.
#include <cstdint>
#include <optional>
#include <string>

#include "json/json_reader.hpp"

namespace tervalo::engine::cache {

struct FolderMeta {
  std::string folder;
  std::uint64_t uidValidity = 0;
  std::uint64_t messageCount = 0;
  double lastSync = 0;
  std::optional<std::string> syncID;
  std::optional<std::string> clientID;
};

// uidValidity and lastSync are required; the rest may be absent (syncID and clientID also null).
json::Result<FolderMeta> read_folder_meta(json::Reader& reader);
void write_folder_meta(std::string& out, const FolderMeta& meta);

}  // namespace tervalo::engine::cache

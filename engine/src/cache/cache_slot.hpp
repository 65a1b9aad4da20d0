#pragma once
// The engine's one piece of state between calls: the signed-in user's mail cache, by folder
// and, inside each, by UID (entries are found without scanning), and the mark saying whether
// it changed since it was last saved.
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "cache/entry_table.hpp"
#include "cache/folder_meta.hpp"
#include "json/json_value.hpp"

namespace tervalo::engine::cache {

struct FolderStore {
  EntryTable emails;
  std::optional<FolderMeta> meta;
};

struct CacheStore {
  std::uint32_t version = 2;
  std::string username;
  std::unordered_map<std::string, FolderStore> folders;
  // The texts the entries of every folder share.
  TextPool pool;
  json::Object settings;
};

// The store in the slot, or nullptr when the slot is empty.
CacheStore* current_store();
// Puts a store into the slot (clean), dropping any store there.
void replace_store(CacheStore store);
void clear_slot();

// The dirty mark exists only with a store: marking an empty slot does nothing.
bool is_dirty();
void mark_dirty();
void mark_clean();

}  // namespace tervalo::engine::cache

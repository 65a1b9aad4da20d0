/*
 * Carries out the page's operations on the whole cache, each acting on the slot's store through
 * current_store. Loading reads the text into a new store and swaps it in only on success, so a
 * failed load keeps the old one. Init and load put in a clean store. Calls that change folders,
 * meta or settings mark it dirty; the page then saves it and clears the mark with cacheClearDirty.
 */
#include "cache/cache_store.hpp"

#include <cstdlib>

#include "cache/cache_file.hpp"
#include "cache/cache_slot.hpp"
#include "json/json_write.hpp"
#include "utils/host.hpp"
#include "utils/utf8.hpp"

namespace tervalo::engine {

using cache::CacheStore;

bool cacheInit(std::string_view username) {
  CacheStore store;
  store.username = std::string(username);
  // Any store already loaded is dropped with all its folders.
  cache::replace_store(std::move(store));
  return true;
}

bool cacheLoadFromJson(std::string_view json) {
  // The text's buffer is freed after the call; the next save needs a buffer of about its size.
  // A gap held behind the text while the cache is built joins that buffer's space once both
  // are free, so an export a little longer than the text still fits there instead of growing
  // the module's memory by a whole cache file.
  void* volatile gap = std::malloc(64 * 1024);
  auto store = cache::read_cache_file(json);
  std::free(gap);
  if (!store) {
    host::console_error("[WASM] cacheLoadFromJson FAILED: " + store.error() +
                        " | json preview: " + std::string(prefix_of_whole_characters(json, 200)));
    return false;
  }
  // The old store is replaced only after the new one has read completely.
  cache::replace_store(std::move(*store));
  return true;
}

std::string cacheExportJson() {
  const CacheStore* store = cache::current_store();
  return store == nullptr ? "{}" : cache::write_cache_file(*store);
}

std::string cacheGetStats() {
  const CacheStore* store = cache::current_store();
  if (store == nullptr) return "{}";
  std::size_t entries = 0;
  std::size_t indexed = 0;
  std::string names = "[";
  for (const auto& [name, folder] : store->folders) {
    // A comma goes before every name but the first; the first is recognized by names holding only
    // "[".
    if (names.size() > 1) names += ',';
    json::append_string_literal(names, name);
    entries += folder.emails.size();
    folder.emails.for_each([&](const cache::StoredEntry& entry) {
      // indexedBodies counts the entries carrying the bodyIndexed mark.
      indexed += entry.has(cache::Mark::bodyIndexed) ? 1 : 0;
    });
  }
  names += ']';
  std::string out = "{\"folderCount\":";
  json::append_unsigned(out, static_cast<std::uint32_t>(store->folders.size()));
  out += ",\"emailCount\":";
  json::append_unsigned(out, static_cast<std::uint32_t>(entries));
  out += ",\"indexedBodies\":";
  json::append_unsigned(out, static_cast<std::uint32_t>(indexed));
  out += ",\"folders\":" + names + "}";
  return out;
}

bool cacheSetFolderMeta(std::string_view folder, std::string_view meta_json) {
  json::Reader reader(meta_json);
  auto meta = cache::read_folder_meta(reader);
  // finish is checked only when the meta read, and the logged message comes from whichever step
  // failed.
  json::Result<void> finished = meta ? reader.finish() : json::Result<void>();
  if (!meta || !finished) {
    host::console_error("[WASM] cacheSetFolderMeta json FAILED for '" + std::string(folder) +
                        "': " + (meta ? finished.error() : meta.error()) +
                        " | json: " + std::string(prefix_of_whole_characters(meta_json, 300)));
    return false;
  }
  CacheStore* store = cache::current_store();
  // The store is checked only after reading, so a bad meta text is logged even with no cache.
  if (store == nullptr) return false;
  // operator[] creates the folder when absent, giving it no entries.
  store->folders[std::string(folder)].meta = std::move(*meta);
  cache::mark_dirty();
  return true;
}

std::string cacheGetFolderMeta(std::string_view folder) {
  const CacheStore* store = cache::current_store();
  if (store == nullptr) return "null";
  const auto found = store->folders.find(std::string(folder));
  // "null" stands for no cache, an unknown folder, and a folder without meta alike.
  if (found == store->folders.end() || !found->second.meta) return "null";
  std::string out;
  cache::write_folder_meta(out, *found->second.meta);
  return out;
}

bool cacheIsDirty() {
  return cache::is_dirty();
}

void cacheClearDirty() {
  cache::mark_clean();
}

void cacheClearFolder(std::string_view folder) {
  CacheStore* store = cache::current_store();
  if (store == nullptr) return;
  // Erasing an absent folder changes nothing, yet the mark below is still set.
  store->folders.erase(std::string(folder));
  cache::mark_dirty();
}

void cacheClearAll() {
  CacheStore* store = cache::current_store();
  if (store == nullptr) return;
  store->folders.clear();
  // version and username are kept, so the store stays usable for the same user.
  store->settings.clear();
  cache::mark_dirty();
}

void cacheShutdown() {
  // After this, current_store() is null and every operation gives its no-cache answer until
  // cacheInit or a load.
  cache::clear_slot();
}

}  // namespace tervalo::engine

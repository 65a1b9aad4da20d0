#pragma once
// The page's operations on the mail cache as a whole: start, load, save, drop it, its sync
// points and its statistics.
#include <string>
#include <string_view>

namespace tervalo::engine {

// A new empty cache for the user (version 2), clean; always true.
bool cacheInit(std::string_view username);
// Replaces the cache by the one read from the text; false with a console line, and the cache
// unchanged, when the text does not read.
bool cacheLoadFromJson(std::string_view json);
// The cache file's text; "{}" with no cache.
std::string cacheExportJson();
// {folderCount, emailCount, indexedBodies, folders}; "{}" with no cache.
std::string cacheGetStats();
// Stores the folder's sync point, creating the folder; false (with a console line) when
// meta_json does not read, or with no cache.
bool cacheSetFolderMeta(std::string_view folder, std::string_view meta_json);
// The folder's sync point; "null" when there is none.
std::string cacheGetFolderMeta(std::string_view folder);
bool cacheIsDirty();
void cacheClearDirty();
// Drops the folder with its entries; marks the cache changed even when it was not cached.
void cacheClearFolder(std::string_view folder);
// Drops every folder and the settings; version and user stay.
void cacheClearAll();
void cacheShutdown();

}  // namespace tervalo::engine

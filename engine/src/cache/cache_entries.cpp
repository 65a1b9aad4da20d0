/*
 * Carries out the page's per-message cache operations on the store in the slot. Writes go through
 * EntryTable::put into the store's shared TextPool and then mark the slot dirty. Reads walk a
 * folder's table with for_each. cacheEmails first reads every record into a staged table with its
 * own pool, so a failing record leaves the cache untouched, and only then copies the staged
 * entries across. find_folder is the common lookup and gives nullptr both with no store and with
 * an unknown folder.
 */
#include "cache/cache_entries.hpp"

#include <set>
#include <vector>

#include "cache/cache_slot.hpp"
#include "cache/entry_flags.hpp"
#include "json/json_reader.hpp"
#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"

namespace tervalo::engine {

namespace {

using cache::EntryTable;
using cache::EntryView;
using cache::FolderStore;
using cache::StoredEntry;

// Only looks the folder up and never creates it, unlike the operator[] used by the storing calls.
// Callers therefore treat "no cache" and "folder not cached" alike.
FolderStore* find_folder(std::string_view folder) {
  cache::CacheStore* store = cache::current_store();
  if (store == nullptr) return nullptr;
  const auto found = store->folders.find(std::string(folder));
  return found == store->folders.end() ? nullptr : &found->second;
}

// The whole array is read into a table of its own before anything is stored, so a bad record
// stores none.
json::Result<void> read_entries(std::string_view text, EntryTable& staged, cache::TextPool& pool) {
  json::Reader reader(text);
  cache::EntryReadBuffers buffers;
  EntryView entry;
  // Any text that does not open with an array fails here, before any record is read.
  if (auto ok = reader.begin_array(); !ok) return ok;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    // A false value means the array has closed, so the loop ends and only the trailing check
    // remains.
    if (!*more) break;
    // The one entry view and its buffers are reused for each record, so each record is put into
    // the staged table before the next one is read.
    if (auto ok = cache::read_entry(reader, buffers, entry); !ok) return ok;
    staged.put(entry[cache::Text::uid], entry, pool);
  }
  // A failed finish check also fails the whole call, so nothing is stored.
  return reader.finish();
}

}  // namespace

bool cacheEmails(std::string_view folder, std::string_view emails_json) {
  EntryTable staged;
  cache::TextPool staged_texts;
  // The text is read before the store is checked, so with no cache the call still reads the array
  // and then answers false.
  const auto read = read_entries(emails_json, staged, staged_texts);
  cache::CacheStore* store = cache::current_store();
  if (!read || store == nullptr) return false;
  // operator[] creates the folder when it is absent. Even for "[]" the folder therefore appears
  // and the cache is marked changed.
  EntryTable& target = store->folders[std::string(folder)].emails;
  // The staged pool is destroyed when the call returns, so each entry is put again using the
  // store's own pool.
  staged.for_each(
      [&](const StoredEntry& entry) { target.put(entry.key(), entry.view(), store->pool); });
  cache::mark_dirty();
  return true;
}

bool cacheUpdateFlags(std::string_view folder, std::string_view uid, std::string_view flags_json) {
  json::Reader reader(flags_json);
  std::vector<std::string> flags;
  // Any flag that is not a string, or any text after the array, fails the call before the cache is
  // touched.
  if (!json::read_text_list(reader, flags) || !reader.finish()) return false;
  FolderStore* found = find_folder(folder);
  if (found == nullptr) return false;
  const StoredEntry* stored = found->emails.find(uid);
  if (stored == nullptr) return false;
  EntryView entry = stored->view();
  std::string flags_text;
  json::append_text_list(flags_text, flags);
  std::string labels_text;
  json::append_text_list(labels_text, cache::entryLabels(flags));
  // flags_text and labels_text are declared in this scope, so they outlive the put at the end of
  // the call.
  entry[cache::Text::flags] = flags_text;
  entry[cache::Text::labels] = labels_text;
  // Only the bits in flag_mark_bits are cleared and set again from the new flags. Every other mark
  // of the entry keeps its value.
  entry.marks = (entry.marks & ~cache::flag_mark_bits) | cache::flag_marks(flags);
  // The view is stored again under the same uid. current_store() is not null here, because
  // find_folder has just found a folder in it.
  found->emails.put(uid, entry, cache::current_store()->pool);
  cache::mark_dirty();
  return true;
}

bool cacheRemoveEmail(std::string_view folder, std::string_view uid) {
  FolderStore* found = find_folder(folder);
  // The cache is marked changed only when an entry was actually removed.
  if (found == nullptr || !found->emails.remove(uid)) return false;
  cache::mark_dirty();
  return true;
}

std::string cacheGetEmails(std::string_view folder) {
  const FolderStore* found = find_folder(folder);
  // Both "no cache" and "unknown folder" answer an empty array.
  if (found == nullptr) return "[]";
  std::string out = "[";
  cache::append_entries_json(
      out,
      [&](auto visit) {
        found->emails.for_each([&](const StoredEntry& entry) { visit(entry.view()); });
      },
      1);
  out += ']';
  return out;
}

std::uint32_t cacheGetEmailCount(std::string_view folder) {
  const FolderStore* found = find_folder(folder);
  // The count is cast to 32 bits for the page.
  return found == nullptr ? 0 : static_cast<std::uint32_t>(found->emails.size());
}

std::string cacheGetAllLabels(std::string_view folder) {
  const cache::CacheStore* store = cache::current_store();
  if (store == nullptr) return "[]";
  std::set<std::string> labels;
  std::vector<std::string> listed;
  auto gather = [&](const FolderStore& from) {
    from.emails.for_each([&](const StoredEntry& entry) {
      // The stored list is compact JSON the cache wrote itself, so it reads.
      json::Reader reader(entry.text(cache::Text::labels));
      // Lists that do not read are skipped. The set drops labels shared by several entries or
      // folders.
      if (json::read_text_list(reader, listed)) labels.insert(listed.begin(), listed.end());
    });
  };
  // The empty folder name gathers from every folder, so labels of all folders are merged.
  if (folder.empty()) {
    for (const auto& [name, each] : store->folders) gather(each);
  } else {
    const FolderStore* found = find_folder(folder);
    if (found == nullptr) return "[]";
    gather(*found);
  }
  // std::set orders by std::string's byte comparison, so "Work" (0x57) comes before "urgent"
  // (0x75).
  std::vector<std::string> sorted(labels.begin(), labels.end());
  std::string out;
  json::append_text_list(out, sorted);
  return out;
}

}  // namespace tervalo::engine

#include "cache/cache_entries.hpp"

#include <set>
#include <vector>

#include "cache/cache_slot.hpp"
#include "cache/entry_flags.hpp"
#include "cache/record_fields.hpp"
#include "json/json_reader.hpp"

namespace tervalo::engine {

namespace {

using cache::EmailIndex;
using cache::FolderStore;

FolderStore* find_folder(std::string_view folder) {
  cache::CacheStore* store = cache::current_store();
  if (store == nullptr) return nullptr;
  const auto found = store->folders.find(std::string(folder));
  return found == store->folders.end() ? nullptr : &found->second;
}

// The whole array is read before anything is stored, so a bad record stores none.
json::Result<std::vector<EmailIndex>> read_entries(std::string_view text) {
  json::Reader reader(text);
  std::vector<EmailIndex> entries;
  if (auto ok = reader.begin_array(); !ok) return std::unexpected(ok.error());
  for (;;) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    auto entry = cache::read_email_index(reader);
    if (!entry) return std::unexpected(entry.error());
    entries.push_back(std::move(*entry));
  }
  if (auto ok = reader.finish(); !ok) return std::unexpected(ok.error());
  return entries;
}

}  // namespace

bool cacheEmails(std::string_view folder, std::string_view emails_json) {
  auto entries = read_entries(emails_json);
  cache::CacheStore* store = cache::current_store();
  if (!entries || store == nullptr) return false;
  FolderStore& target = store->folders[std::string(folder)];
  for (EmailIndex& entry : *entries) {
    std::string uid = entry.uid;
    target.emails.insert_or_assign(std::move(uid), std::move(entry));
  }
  cache::mark_dirty();
  return true;
}

bool cacheUpdateFlags(std::string_view folder, std::string_view uid, std::string_view flags_json) {
  json::Reader reader(flags_json);
  std::vector<std::string> flags;
  if (!cache::read_string_list(reader, flags) || !reader.finish()) return false;
  FolderStore* found = find_folder(folder);
  if (found == nullptr) return false;
  const auto entry = found->emails.find(std::string(uid));
  if (entry == found->emails.end()) return false;
  entry->second.flags = std::move(flags);
  cache::derive_flag_fields(entry->second);
  cache::mark_dirty();
  return true;
}

bool cacheRemoveEmail(std::string_view folder, std::string_view uid) {
  FolderStore* found = find_folder(folder);
  if (found == nullptr || found->emails.erase(std::string(uid)) == 0) return false;
  cache::mark_dirty();
  return true;
}

std::string cacheGetEmails(std::string_view folder) {
  const FolderStore* found = find_folder(folder);
  if (found == nullptr) return "[]";
  std::string out = "[";
  for (const auto& [uid, entry] : found->emails) {
    if (out.size() > 1) out += ',';
    cache::write_email_index(out, entry);
  }
  out += ']';
  return out;
}

std::uint32_t cacheGetEmailCount(std::string_view folder) {
  const FolderStore* found = find_folder(folder);
  return found == nullptr ? 0 : static_cast<std::uint32_t>(found->emails.size());
}

std::string cacheGetAllLabels(std::string_view folder) {
  const cache::CacheStore* store = cache::current_store();
  if (store == nullptr) return "[]";
  std::set<std::string> labels;
  auto gather = [&](const FolderStore& from) {
    for (const auto& [uid, entry] : from.emails) labels.insert(entry.labels.begin(), entry.labels.end());
  };
  if (folder.empty()) {
    for (const auto& [name, each] : store->folders) gather(each);
  } else {
    const FolderStore* found = find_folder(folder);
    if (found == nullptr) return "[]";
    gather(*found);
  }
  std::vector<std::string> sorted(labels.begin(), labels.end());
  std::string out;
  cache::write_string_list(out, sorted);
  return out;
}

}  // namespace tervalo::engine

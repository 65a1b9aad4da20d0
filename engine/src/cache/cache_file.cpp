/*
 * Converts the whole cache store to and from the cache file's JSON text. Reading drives
 * json::read_record with the store and folder shapes, and each field index calls a reader that
 * fills CacheStore directly. Folders go through read_map and read_folder, entries through
 * read_entry into the store's shared pool, and meta and settings through their own readers.
 * Writing first measures an upper bound of the text: it builds each folder's opening and closing
 * pieces and adds entry_json_bound for each entry. It then fills one buffer with
 * resize_and_overwrite, writing each entry in place with write_entry_json.
 */
#include "cache/cache_file.hpp"

#include <array>
#include <cstring>
#include <vector>

#include "cache/email_index_record.hpp"
#include "json/json_parse.hpp"
#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine::cache {

namespace {

// settings may be left out.
constexpr std::array<json::FieldRule, 4> store_fields = {{
    {"version", json::Presence::required},
    {"username", json::Presence::required},
    {"folders", json::Presence::required},
    {"settings", json::Presence::optional},
}};
// The index handed to the field callback is the position in store_fields: 0 version, 1 username, 2
// folders, 3 settings. The switch in read_store_field depends on this order.
constexpr json::RecordShape store_shape{"CacheStore", store_fields, false};
// meta may be left out.
constexpr std::array<json::FieldRule, 2> folder_fields = {{
    {"emails", json::Presence::required},
    {"meta", json::Presence::optional},
}};
// Index 0 is emails and 1 is meta; read_folder chooses its reader by this order.
constexpr json::RecordShape folder_shape{"FolderStore", folder_fields, false};

// Members of a name → record map; a name given twice counts once, the last one winning.
template <class ReadMember>
json::Result<void> read_map(json::Reader& reader, ReadMember read_member) {
  if (auto ok = reader.begin_object(); !ok) return ok;
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    // The key is copied into a std::string before the member is read, because the view may point
    // into scratch space that reading the member reuses.
    if (auto ok = read_member(std::string(key)); !ok) return ok;
  }
}

json::Result<void> read_emails(json::Reader& reader, FolderStore& folder, TextPool& pool) {
  if (auto ok = reader.begin_object(); !ok) return ok;
  EntryReadBuffers buffers;
  EntryView entry;
  std::string escaped_key;
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    // A key decoded from escapes lives in the reader's scratch space, which reading the entry
    // reuses.
    if (key.data() < reader.text().data() ||
        key.data() > reader.text().data() + reader.text().size()) {
      escaped_key.assign(key);
      key = escaped_key;
    }
    if (auto ok = read_entry(reader, buffers, entry); !ok) return ok;
    // The entry is stored under the object's key, not under any uid field inside the record.
    folder.emails.put(key, entry, pool);
  }
}

json::Result<void> read_meta(json::Reader& reader, FolderStore& folder) {
  auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  // null reads as no meta, which matches the writer's "null" for a folder without meta.
  if (*token == json::Token::null) {
    folder.meta.reset();
    return reader.read_null();
  }
  auto meta = read_folder_meta(reader);
  if (!meta) return std::unexpected(meta.error());
  folder.meta = std::move(*meta);
  return {};
}

json::Result<FolderStore> read_folder(json::Reader& reader, TextPool& pool) {
  FolderStore folder;
  auto read = json::read_record(reader, folder_shape, [&](json::Reader& r, std::size_t index) {
    return index == 0 ? read_emails(r, folder, pool) : read_meta(r, folder);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  return folder;
}

json::Result<void> read_store_field(json::Reader& reader, CacheStore& store, std::size_t index) {
  switch (index) {
    case 0: {
      // Any 32-bit version is accepted as it stands; nothing here compares it with the store's
      // default.
      auto version = reader.read_u32();
      if (!version) return std::unexpected(version.error());
      store.version = *version;
      return {};
    }
    case 1:
      return reader.read_string_into(store.username);
    case 2:
      return read_map(reader, [&](std::string name) -> json::Result<void> {
        auto folder = read_folder(reader, store.pool);
        if (!folder) return std::unexpected(folder.error());
        // A folder name given twice keeps only the folder read last.
        store.folders.insert_or_assign(std::move(name), std::move(*folder));
        return {};
      });
    default:
      // The map is emptied first, so a settings object given twice keeps only the members of the
      // last one.
      store.settings.clear();
      return read_map(reader, [&](std::string name) -> json::Result<void> {
        auto value = json::read_value(reader);
        if (!value) return std::unexpected(value.error());
        store.settings.insert_or_assign(std::move(name), std::move(*value));
        return {};
      });
  }
}

}  // namespace

json::Result<CacheStore> read_cache_file(std::string_view text) {
  json::Reader reader(text);
  CacheStore store;
  auto read = json::read_record(reader, store_shape, [&store](json::Reader& r, std::size_t index) {
    return read_store_field(r, store, index);
  });
  if (!read) return std::unexpected(std::move(read.error()));
  // The record must be followed only by what finish accepts; otherwise the store read so far is
  // discarded.
  if (auto ok = reader.finish(); !ok) return std::unexpected(ok.error());
  return store;
}

std::string write_cache_file(const CacheStore& store) {
  // The text of a desktop-sized cache is about as large as the cache itself, so it is written
  // into one allocation of a bound measured first, never copied while it grows.
  std::string head = "{\"version\":";
  // The calls to append_key that take no third argument add the separating comma, because the
  // version already stands in the object.
  json::append_unsigned(head, store.version);
  json::append_key(head, "username");
  json::append_string_literal(head, store.username);
  json::append_key(head, "folders");
  head += '{';
  // tail closes the folders object, then writes settings (even when empty) and closes the store
  // object.
  std::string tail = "}";
  json::append_key(tail, "settings");
  json::write_to(tail, json::Value(store.settings));
  tail += '}';

  struct FolderParts {
    std::string open;
    std::string close;
    const EntryTable* emails;
  };
  std::vector<FolderParts> folders;
  std::size_t bound = head.size() + tail.size();
  for (const auto& [name, folder] : store.folders) {
    // close starts with "}," to end the emails object, then adds the meta or null and a final '}'
    // for the folder. For a folder named INBOX with no meta and no entries, the folder is written
    // as "INBOX":{"emails":{},"meta":null}.
    FolderParts parts{"", "},\"meta\":", &folder.emails};
    // The third argument is true only for the first folder, so no comma is put before it.
    json::append_key(parts.open, name, folders.empty());
    parts.open += "{\"emails\":{";
    if (folder.meta) {
      write_folder_meta(parts.close, *folder.meta);
    } else {
      parts.close += "null";
    }
    parts.close += '}';
    bound += parts.open.size() + parts.close.size();
    folder.emails.for_each([&](const StoredEntry& entry) {
      const std::string_view key = entry.key();
      bound +=
          (needs_escaping(key) ? key.size() * 6 : key.size()) + 4 + entry_json_bound(entry.view());
    });
    folders.push_back(std::move(parts));
  }

  std::string out;
  // The callback returns the number of bytes it wrote, and that becomes the string's final size.
  // The bound is only an upper limit, and the unused tail is cut off.
  out.resize_and_overwrite(bound, [&](char* text, std::size_t) {
    char* at = text;
    auto put = [&](std::string_view part) {
      std::memcpy(at, part.data(), part.size());
      at += part.size();
    };
    std::string key_text;
    put(head);
    for (const FolderParts& parts : folders) {
      put(parts.open);
      bool first = true;
      parts.emails->for_each([&](const StoredEntry& entry) {
        const std::string_view key = entry.key();
        key_text.clear();
        // first is true only for the folder's first entry, so the key of that entry gets no
        // leading comma.
        json::append_key(key_text, key, first);
        first = false;
        put(key_text);
        // write_entry_json writes directly into the buffer and returns the position just after the
        // entry.
        at = write_entry_json(at, entry.view());
      });
      put(parts.close);
    }
    put(tail);
    return static_cast<std::size_t>(at - text);
  });
  return out;
}

}  // namespace tervalo::engine::cache

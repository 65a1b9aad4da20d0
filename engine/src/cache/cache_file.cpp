#include "cache/cache_file.hpp"

#include <array>

#include "cache/record_fields.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine::cache {

namespace {

constexpr std::array<std::string_view, 4> store_fields = {"version", "username", "folders",
                                                          "settings"};
constexpr std::array<std::string_view, 2> folder_fields = {"emails", "meta"};

// Members of a name → record map; a name given twice counts once, the last one winning.
template <class ReadMember>
json::Result<void> read_map(json::Reader& reader, ReadMember read_member) {
  if (auto ok = reader.begin_object(); !ok) return ok;
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    if (auto ok = read_member(std::string(key)); !ok) return ok;
  }
}

json::Result<void> read_emails(json::Reader& reader, FolderStore& folder) {
  return read_map(reader, [&](std::string uid) -> json::Result<void> {
    auto entry = read_email_index(reader);
    if (!entry) return std::unexpected(entry.error());
    folder.emails.insert_or_assign(std::move(uid), std::move(*entry));
    return {};
  });
}

json::Result<void> read_meta(json::Reader& reader, FolderStore& folder) {
  auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  if (*token == json::Token::null) {
    folder.meta.reset();
    return reader.read_null();
  }
  auto meta = read_folder_meta(reader);
  if (!meta) return std::unexpected(meta.error());
  folder.meta = std::move(*meta);
  return {};
}

json::Result<FolderStore> read_folder(json::Reader& reader) {
  FolderStore folder;
  FieldTracker fields(folder_fields);
  if (auto ok = reader.begin_object("struct FolderStore"); !ok) return std::unexpected(ok.error());
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const int index = fields.index_of(key);
    json::Result<void> ok = index < 0 ? reader.skip_value() : fields.mark(reader, index);
    if (ok && index == 0) ok = read_emails(reader, folder);
    if (ok && index == 1) ok = read_meta(reader, folder);
    if (!ok) return std::unexpected(ok.error());
  }
  if (auto ok = fields.check_required(reader, std::bitset<64>(0b10)); !ok) {
    return std::unexpected(ok.error());
  }
  return folder;
}

json::Result<void> read_store_field(json::Reader& reader, CacheStore& store, int index) {
  switch (index) {
    case 0: {
      auto version = reader.read_u32();
      if (!version) return std::unexpected(version.error());
      store.version = *version;
      return {};
    }
    case 1: return reader.read_string_into(store.username);
    case 2:
      return read_map(reader, [&](std::string name) -> json::Result<void> {
        auto folder = read_folder(reader);
        if (!folder) return std::unexpected(folder.error());
        store.folders.insert_or_assign(std::move(name), std::move(*folder));
        return {};
      });
    default:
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
  FieldTracker fields(store_fields);
  if (auto ok = reader.begin_object("struct CacheStore"); !ok) return std::unexpected(ok.error());
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const int index = fields.index_of(key);
    json::Result<void> ok = index < 0 ? reader.skip_value() : fields.mark(reader, index);
    if (ok && index >= 0) ok = read_store_field(reader, store, index);
    if (!ok) return std::unexpected(ok.error());
  }
  if (auto ok = fields.check_required(reader, std::bitset<64>(0b1000)); !ok) {
    return std::unexpected(ok.error());
  }
  if (auto ok = reader.finish(); !ok) return std::unexpected(ok.error());
  return store;
}

std::string write_cache_file(const CacheStore& store) {
  std::string out = "{\"version\":";
  json::append_unsigned(out, store.version);
  write_key(out, "username");
  json::append_string_literal(out, store.username);
  write_key(out, "folders");
  out += '{';
  bool first_folder = true;
  for (const auto& [name, folder] : store.folders) {
    write_key(out, name, first_folder);
    first_folder = false;
    out += "{\"emails\":{";
    bool first_entry = true;
    for (const auto& [uid, entry] : folder.emails) {
      write_key(out, uid, first_entry);
      first_entry = false;
      write_email_index(out, entry);
    }
    out += "},\"meta\":";
    if (folder.meta) {
      write_folder_meta(out, *folder.meta);
    } else {
      out += "null";
    }
    out += '}';
  }
  out += '}';
  write_key(out, "settings");
  json::write_to(out, json::Value(store.settings));
  out += '}';
  return out;
}

}  // namespace tervalo::engine::cache

#include "cache/folder_meta.hpp"

#include <array>
#include <string_view>

#include "cache/record_fields.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine::cache {

namespace {

constexpr std::array<std::string_view, 6> field_names = {"folder",   "uidValidity", "messageCount",
                                                         "lastSync", "syncID",      "clientID"};

json::Result<void> read_u64(json::Reader& reader, std::uint64_t& out) {
  auto value = reader.read_u64();
  if (!value) return std::unexpected(value.error());
  out = *value;
  return {};
}

json::Result<void> read_optional_text(json::Reader& reader, std::optional<std::string>& out) {
  auto token = reader.peek();
  if (!token) return std::unexpected(token.error());
  if (*token == json::Token::null) {
    out.reset();
    return reader.read_null();
  }
  out.emplace();
  return reader.read_string_into(*out);
}

json::Result<void> read_field(json::Reader& reader, FolderMeta& meta, int index) {
  switch (index) {
    case 0:
      return reader.read_string_into(meta.folder);
    case 1:
      return read_u64(reader, meta.uidValidity);
    case 2:
      return read_u64(reader, meta.messageCount);
    case 3: {
      auto value = reader.read_f64();
      if (!value) return std::unexpected(value.error());
      meta.lastSync = *value;
      return {};
    }
    case 4:
      return read_optional_text(reader, meta.syncID);
    default:
      return read_optional_text(reader, meta.clientID);
  }
}

}  // namespace

json::Result<FolderMeta> read_folder_meta(json::Reader& reader) {
  FolderMeta meta;
  FieldTracker fields(field_names);
  if (auto ok = reader.begin_object("struct FolderMeta"); !ok) return std::unexpected(ok.error());
  std::string_view key;
  for (;;) {
    auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const int index = fields.index_of(key);
    if (index < 0) {
      if (auto ok = reader.skip_value(); !ok) return std::unexpected(ok.error());
      continue;
    }
    if (auto ok = fields.mark(reader, index); !ok) return std::unexpected(ok.error());
    if (auto ok = read_field(reader, meta, index); !ok) return std::unexpected(ok.error());
  }
  // folder, messageCount, syncID and clientID may be left out.
  if (auto ok = fields.check_required(reader, std::bitset<64>(0b110101)); !ok) {
    return std::unexpected(ok.error());
  }
  return meta;
}

void write_folder_meta(std::string& out, const FolderMeta& meta) {
  out += '{';
  write_key(out, "folder", true);
  json::append_string_literal(out, meta.folder);
  write_key(out, "uidValidity");
  json::append_unsigned(out, meta.uidValidity);
  write_key(out, "messageCount");
  json::append_unsigned(out, meta.messageCount);
  write_key(out, "lastSync");
  json::append_double(out, meta.lastSync);
  if (meta.syncID) {
    write_key(out, "syncID");
    json::append_string_literal(out, *meta.syncID);
  }
  if (meta.clientID) {
    write_key(out, "clientID");
    json::append_string_literal(out, *meta.clientID);
  }
  out += '}';
}

}  // namespace tervalo::engine::cache

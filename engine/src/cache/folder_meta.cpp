/*
 * Reads a FolderMeta from a JSON object and writes one back. read_record matches each key against
 * the fields table and calls read_field with that key's index, so the switch cases must follow the
 * table's order. Fields that are left out keep FolderMeta's defaults.
 */
#include "cache/folder_meta.hpp"

#include <array>
#include <string_view>

#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine::cache {

namespace {

// folder, messageCount, syncID and clientID may be left out.
constexpr std::array<json::FieldRule, 6> fields = {{
    {"folder", json::Presence::optional},
    {"uidValidity", json::Presence::required},
    {"messageCount", json::Presence::optional},
    {"lastSync", json::Presence::required},
    {"syncID", json::Presence::optional},
    {"clientID", json::Presence::optional},
}};
constexpr json::RecordShape shape{"FolderMeta", fields, false};

json::Result<void> read_u64(json::Reader& reader, std::uint64_t& out) {
  auto value = reader.read_u64();
  if (!value) return std::unexpected(value.error());
  out = *value;
  return {};
}

// Index 0 is folder, 1 uidValidity, 2 messageCount, 3 lastSync and 4 syncID; default takes index
// 5, clientID.
json::Result<void> read_field(json::Reader& reader, FolderMeta& meta, std::size_t index) {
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
      return json::read_optional_text(reader, meta.syncID);
    default:
      return json::read_optional_text(reader, meta.clientID);
  }
}

}  // namespace

json::Result<FolderMeta> read_folder_meta(json::Reader& reader) {
  FolderMeta meta;
  auto read = json::read_record(reader, shape, [&meta](json::Reader& r, std::size_t index) {
    return read_field(r, meta, index);
  });
  // On any field error only the error is returned, never a partly read meta.
  if (!read) return std::unexpected(std::move(read.error()));
  return meta;
}

// folder and messageCount are always written, so a record read without them is written back with
// an empty folder and 0. syncID and clientID are left out when they hold no value.
void write_folder_meta(std::string& out, const FolderMeta& meta) {
  json::RecordWriter record(out);
  record.text("folder", meta.folder);
  record.unsigned_number("uidValidity", meta.uidValidity);
  record.unsigned_number("messageCount", meta.messageCount);
  json::append_double(record.member("lastSync"), meta.lastSync);
  if (meta.syncID) record.text("syncID", *meta.syncID);
  if (meta.clientID) record.text("clientID", *meta.clientID);
}

}  // namespace tervalo::engine::cache

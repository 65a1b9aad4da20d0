#pragma once
// Writing records as JSON text, with their fields in the order they are written, which is the
// declared order every reader of these records expects.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::json {

// Appends `,"key":`, without the comma for the first key of a record.
void append_key(std::string& out, std::string_view key, bool first = false);

// Appends a JSON array of strings.
void append_text_list(std::string& out, const std::vector<std::string>& list);

// Writes one record object: `{` when made, `}` when destroyed, and a key before each value.
class RecordWriter {
 public:
  explicit RecordWriter(std::string& out);
  RecordWriter(const RecordWriter&) = delete;
  RecordWriter& operator=(const RecordWriter&) = delete;
  ~RecordWriter();

  void text(std::string_view key, std::string_view value);
  // Left out when value is empty.
  void text_unless_empty(std::string_view key, std::string_view value);
  void unsigned_number(std::string_view key, std::uint64_t value);
  void integer(std::string_view key, std::int64_t value);
  void boolean(std::string_view key, bool value);
  // Writes the key; the caller appends the value to the answered text.
  std::string& member(std::string_view key);

 private:
  std::string& out_;
  bool first_ = true;
};

// Appends a JSON array of records, write_entry(writer, entry) writing the fields of each.
template <typename Entry, typename WriteEntry>
void write_record_array(std::string& out, const std::vector<Entry>& entries,
                        WriteEntry write_entry) {
  out += '[';
  for (const Entry& entry : entries) {
    if (&entry != &entries.front()) out += ',';
    RecordWriter writer(out);
    write_entry(writer, entry);
  }
  out += ']';
}

// Writes the list under key, each entry appended by write_entry(out, entry).
template <typename Entry, typename WriteEntry>
void write_list_member(RecordWriter& record, std::string_view key,
                       const std::vector<Entry>& entries, WriteEntry write_entry) {
  std::string& out = record.member(key);
  out += '[';
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) out += ',';
    write_entry(out, entries[i]);
  }
  out += ']';
}

}  // namespace tervalo::json

#pragma once
// Writes a record's JSON object with its fields in the order they are added, which is the
// declared order the page expects of every record.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::engine {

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

}  // namespace tervalo::engine

/*
 * Builds JSON object text by appending straight into a caller's string: RecordWriter writes the
 * opening brace when constructed and the closing brace when destroyed. Every field call passes
 * through member(), which writes the comma and key and clears first_, so only the first key is
 * written without a comma.
 */
#include "json/json_record_writer.hpp"

#include "json/json_write.hpp"

namespace tervalo::json {

void append_key(std::string& out, std::string_view key, bool first) {
  if (!first) out += ',';
  append_string_literal(out, key);
  out += ':';
}

void append_text_list(std::string& out, const std::vector<std::string>& list) {
  out += '[';
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    append_string_literal(out, list[i]);
  }
  out += ']';
}

RecordWriter::RecordWriter(std::string& out) : out_(out) {
  out_ += '{';
}

RecordWriter::~RecordWriter() {
  out_ += '}';
}

std::string& RecordWriter::member(std::string_view key) {
  append_key(out_, key, first_);
  // Stays set when text_unless_empty skips an empty value, so the next written key still goes
  // without a comma.
  first_ = false;
  return out_;
}

void RecordWriter::text(std::string_view key, std::string_view value) {
  append_string_literal(member(key), value);
}

void RecordWriter::text_unless_empty(std::string_view key, std::string_view value) {
  if (!value.empty()) text(key, value);
}

void RecordWriter::unsigned_number(std::string_view key, std::uint64_t value) {
  append_unsigned(member(key), value);
}

void RecordWriter::integer(std::string_view key, std::int64_t value) {
  append_integer(member(key), value);
}

void RecordWriter::boolean(std::string_view key, bool value) {
  member(key) += value ? "true" : "false";
}

}  // namespace tervalo::json

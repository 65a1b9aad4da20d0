/*
 * Writes one JSON object into a caller's string: the constructor opens it, every field call goes
 * through member, and the destructor closes it, so a writer's lifetime must span exactly one
 * record's fields.
 */
#include "email/record_writer.hpp"

#include "json/json_write.hpp"

namespace tervalo::engine {

RecordWriter::RecordWriter(std::string& out) : out_(out) {
  out_ += '{';
}

RecordWriter::~RecordWriter() {
  out_ += '}';
}

// first_ suppresses the comma before the first key; the returned string lets a caller append
// exactly one value before the next member.
std::string& RecordWriter::member(std::string_view key) {
  if (!first_) out_ += ',';
  first_ = false;
  json::append_string_literal(out_, key);
  out_ += ':';
  return out_;
}

void RecordWriter::text(std::string_view key, std::string_view value) {
  json::append_string_literal(member(key), value);
}

void RecordWriter::text_unless_empty(std::string_view key, std::string_view value) {
  if (!value.empty()) text(key, value);
}

void RecordWriter::unsigned_number(std::string_view key, std::uint64_t value) {
  json::append_unsigned(member(key), value);
}

void RecordWriter::integer(std::string_view key, std::int64_t value) {
  json::append_integer(member(key), value);
}

void RecordWriter::boolean(std::string_view key, bool value) {
  member(key) += value ? "true" : "false";
}

}  // namespace tervalo::engine

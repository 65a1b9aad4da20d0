#include "json/json_record_reader.hpp"

#include "json/json_describe.hpp"

namespace tervalo::json {
namespace {

std::string struct_name(const RecordShape& shape) {
  return "struct " + std::string(shape.name);
}

std::string sequence_name(const RecordShape& shape) {
  return struct_name(shape) + " with " + std::to_string(shape.fields.size()) + " elements";
}

std::string positioned(const Reader* reader, std::string message) {
  return reader == nullptr ? message : reader->error_here(message);
}

}  // namespace

std::optional<std::size_t> FieldTracker::index_of(std::string_view key) {
  const auto fields = shape_.fields;
  if (next_ < fields.size() && fields[next_].name == key) return next_++;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].name == key) {
      next_ = i + 1;
      return i;
    }
  }
  return std::nullopt;
}

Result<void> FieldTracker::mark(std::size_t index, const Reader* reader) {
  if (seen_.test(index)) {
    return std::unexpected(positioned(reader, duplicate_field(shape_.fields[index].name)));
  }
  seen_.set(index);
  return {};
}

Result<void> FieldTracker::check_required(const Reader* reader) const {
  for (std::size_t i = 0; i < shape_.fields.size(); ++i) {
    if (!seen_.test(i) && shape_.fields[i].presence == Presence::required) {
      return std::unexpected(positioned(reader, missing_field(shape_.fields[i].name)));
    }
  }
  return {};
}

namespace detail {

Result<bool> begin_record(Reader& reader, const RecordShape& shape) {
  if (shape.accepts_array) {
    auto token = reader.peek();
    if (!token) return std::unexpected(std::move(token.error()));
    if (*token == Token::array) {
      if (auto opened = reader.begin_array(); !opened)
        return std::unexpected(std::move(opened.error()));
      return true;
    }
  }
  if (auto opened = reader.begin_object(struct_name(shape)); !opened) {
    return std::unexpected(std::move(opened.error()));
  }
  return false;
}

// Fields with a default take it; the first one without fails, named by its position.
Result<void> check_short_array(const Reader* reader, const RecordShape& shape,
                               std::size_t first_absent) {
  for (std::size_t i = first_absent; i < shape.fields.size(); ++i) {
    if (shape.fields[i].presence != Presence::defaulted) {
      return std::unexpected(positioned(reader, invalid_length(i, sequence_name(shape))));
    }
  }
  return {};
}

Result<void> too_many_elements(std::size_t count) {
  return std::unexpected(invalid_length(count, "fewer elements in array"));
}

Result<void> not_a_record(const Value& value, const RecordShape& shape) {
  return std::unexpected(invalid_type(describe(value), struct_name(shape)));
}

}  // namespace detail

Result<void> read_text(Reader& reader, std::string& out) {
  return reader.read_string_into(out);
}

Result<void> read_optional_text(Reader& reader, std::optional<std::string>& out) {
  auto token = reader.peek();
  if (!token) return std::unexpected(std::move(token.error()));
  if (*token == Token::null) {
    out.reset();
    return reader.read_null();
  }
  return reader.read_string_into(out.emplace());
}

Result<void> read_text_list(Reader& reader, std::vector<std::string>& out) {
  if (auto ok = reader.begin_array(); !ok) return ok;
  for (std::size_t count = 0;; ++count) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) {
      out.resize(count);
      return {};
    }
    if (count == out.size()) out.emplace_back();
    if (auto ok = reader.read_string_into(out[count]); !ok) return ok;
  }
}

Result<void> text_from_value(const Value& value, std::string& out) {
  if (!value.is_string()) return std::unexpected(invalid_type(describe(value), "a string"));
  out = value.as_string();
  return {};
}

Result<void> optional_text_from_value(const Value& value, std::optional<std::string>& out) {
  if (value.is_null()) {
    out.reset();
    return {};
  }
  return text_from_value(value, out.emplace());
}

Result<void> bool_from_value(const Value& value, bool& out) {
  if (!value.is_bool()) return std::unexpected(invalid_type(describe(value), "a boolean"));
  out = value.as_bool();
  return {};
}

}  // namespace tervalo::json

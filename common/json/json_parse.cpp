#include "json/json_parse.hpp"

#include <string>
#include <utility>
#include <vector>

namespace tervalo::json {
namespace {

using Unexpected = std::unexpected<std::string>;

// One open array or object. An object's member slot is created when its key is read (so that a
// duplicate is refused at the key) and filled when its value is complete; map iterators stay
// valid when the frame moves.
struct Frame {
  explicit Frame(bool object) : is_object(object) {}
  bool is_object;
  Array array;
  Object object;
  Object::iterator slot;
};

}  // namespace

Result<Value> read_value(Reader& reader) {
  // Iterative, so that the depth of the document does not become depth of the machine stack.
  std::vector<Frame> open;
  Value value;
  for (;;) {
    auto token = reader.peek();
    if (!token) return Unexpected(std::move(token.error()));
    bool complete = true;
    switch (*token) {
      case Token::null: {
        if (auto read = reader.read_null(); !read) return Unexpected(std::move(read.error()));
        value = Value(nullptr);
        break;
      }
      case Token::boolean: {
        auto read = reader.read_bool();
        if (!read) return Unexpected(std::move(read.error()));
        value = Value(*read);
        break;
      }
      case Token::number: {
        auto read = reader.read_number();
        if (!read) return Unexpected(std::move(read.error()));
        value = Value(*read);
        break;
      }
      case Token::string: {
        auto read = reader.read_string_view();
        if (!read) return Unexpected(std::move(read.error()));
        value = Value(std::string(*read));
        break;
      }
      case Token::array:
      case Token::object: {
        const bool is_object = *token == Token::object;
        auto begun = is_object ? reader.begin_object() : reader.begin_array();
        if (!begun) return Unexpected(std::move(begun.error()));
        open.emplace_back(is_object);
        complete = false;
        break;
      }
      case Token::end_of_input:
        return Unexpected(reader.error_at_next("EOF while parsing a value"));
      case Token::invalid:
        return Unexpected(reader.error_at_next("expected value"));
    }

    // Hand complete values to their containers until a container wants its next value.
    for (;;) {
      if (complete) {
        if (open.empty()) return value;
        Frame& top = open.back();
        if (top.is_object) {
          top.slot->second = std::move(value);
        } else {
          top.array.push_back(std::move(value));
        }
      }
      Frame& top = open.back();
      if (top.is_object) {
        std::string_view key;
        auto more = reader.next_key(key);
        if (!more) return Unexpected(std::move(more.error()));
        if (*more) {
          auto [slot, inserted] = top.object.try_emplace(std::string(key));
          if (!inserted) {
            std::string message = "duplicate key `";
            message.append(key).push_back('`');
            return Unexpected(reader.error_here(message));
          }
          top.slot = slot;
          break;
        }
        value = Value(std::move(top.object));
      } else {
        auto more = reader.next_element();
        if (!more) return Unexpected(std::move(more.error()));
        if (*more) break;
        value = Value(std::move(top.array));
      }
      open.pop_back();
      complete = true;
    }
  }
}

Result<Value> parse(std::string_view text) {
  Reader reader(text);
  auto value = read_value(reader);
  if (!value) return value;
  if (auto finished = reader.finish(); !finished) return Unexpected(std::move(finished.error()));
  return value;
}

}  // namespace tervalo::json

/*
 * Implements the pull reader's structure on top of the scanners. Every value read first passes
 * through enter_value, which skips white space and, when next_key has just answered a key,
 * consumes the `:`. The read then checks the value's first byte and either consumes the value or
 * builds a mismatch text. Open containers are tracked in levels_, one byte per level holding its
 * kind and whether its first member is still due. open pushes a level, and next_element, next_key,
 * end_array and end_object pop it at the closing bracket. skip_value drives these same calls
 * without recursion, and errors are formatted from offset_, so each path sets offset_ before
 * reporting.
 */
#include "json/json_reader.hpp"

#include <algorithm>
#include <utility>

#include "json/json_describe.hpp"
#include "json/json_write.hpp"

// The reader's structure: positions and errors, white space, arrays and objects, typed reads,
// skipping and mismatch texts. The lexical scanning of numbers and strings is in
// json_reader_scan.cpp.

namespace tervalo::json {
namespace {

using Unexpected = std::unexpected<std::string>;

// Plain ASCII range test, independent of the C locale that std::isdigit consults.
constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

// ---- positions and errors ------------------------------------------------------------------

Position Reader::position_of(std::size_t index) const {
  const std::string_view consumed = text_.substr(0, index);
  Position position;
  position.line = 1 + static_cast<std::size_t>(std::count(consumed.begin(), consumed.end(), '\n'));
  const std::size_t newline = consumed.rfind('\n');
  position.column = newline == std::string_view::npos ? index : index - newline - 1;
  return position;
}

std::string Reader::error_here(std::string_view message) const {
  // Uses offset_ as it stands, so the column covers exactly the consumed bytes; a caller that
  // wants the failing byte counted moves offset_ past it first, as scan_literal does.
  const Position position = position_of(offset_);
  std::string out;
  out.reserve(message.size() + 40);
  out.append(message).append(" at line ");
  append_unsigned(out, position.line);
  out.append(" column ");
  append_unsigned(out, position.column);
  return out;
}

std::string Reader::error_at_next(std::string_view message) const {
  // Counts the next byte as consumed; the min keeps the index inside the text at end of input, so
  // an EOF error reports the position after the last byte. Example: in "[1 2]" next_element stops
  // at offset 3 on the `2`, and the error names column 4.
  const Position position = position_of(std::min(offset_ + 1, text_.size()));
  std::string out;
  out.reserve(message.size() + 40);
  out.append(message).append(" at line ");
  append_unsigned(out, position.line);
  out.append(" column ");
  append_unsigned(out, position.column);
  return out;
}

// ---- white space, the colon after a key, containers ----------------------------------------

void Reader::skip_white_space() {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  std::size_t i = offset_;
  while (i < size) {
    const char c = data[i];
    // Only the four JSON white-space bytes count; a form feed, a vertical tab or any non-ASCII
    // space stops the skip and is judged by the value check that follows.
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
    ++i;
  }
  offset_ = i;
}

Result<void> Reader::enter_value() {
  skip_white_space();
  // after_key_ is set only by next_key; the colon is consumed here, lazily, so that peek(), a
  // typed read or skip_value can each follow a key.
  if (after_key_) {
    if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing an object"));
    if (text_[offset_] != ':') return Unexpected(error_at_next("expected `:`"));
    ++offset_;
    // Cleared before the second skip, so a peek() followed by a read does not look for another
    // colon.
    after_key_ = false;
    skip_white_space();
  }
  return {};
}

Result<void> Reader::open(bool is_object) {
  // Checked before the bracket is consumed, so the error counts the bracket that would open the
  // 128th level. levels_ has max_depth entries, indexed 0 to 126 by depth_ before the increment.
  if (depth_ >= max_depth) return Unexpected(error_at_next("recursion limit exceeded"));
  ++offset_;
  // The new level starts with level_first, so the first next_element or next_key on it expects no
  // comma; level_object lets the callers tell an object on top from an array.
  levels_[depth_++] = static_cast<std::uint8_t>(level_first | (is_object ? level_object : 0));
  return {};
}

Result<Token> Reader::peek() {
  // Consumes white space and a pending colon, which is why peek is not const; a repeated peek
  // finds nothing more to consume.
  if (auto entered = enter_value(); !entered) return Unexpected(std::move(entered.error()));
  if (offset_ == text_.size()) return Token::end_of_input;
  // Only the first byte is examined: a misspelt literal such as "nul" or a bare "-" still answers
  // null or number here and fails in the read that follows.
  switch (text_[offset_]) {
    case 'n':
      return Token::null;
    case 't':
    case 'f':
      return Token::boolean;
    case '"':
      return Token::string;
    case '[':
      return Token::array;
    case '{':
      return Token::object;
    case '-':
    case '0':
    case '1':
    case '2':
    case '3':
    case '4':
    case '5':
    case '6':
    case '7':
    case '8':
    case '9':
      return Token::number;
    default:
      return Token::invalid;
  }
}

Result<void> Reader::begin_array(std::string_view expected) {
  if (auto entered = enter_value(); !entered) return entered;
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
  // On a mismatch invalid_type_at_value consumes a scalar in order to describe it, so offset_ is
  // left after that value.
  if (text_[offset_] != '[') return Unexpected(invalid_type_at_value(expected));
  return open(false);
}

Result<void> Reader::begin_object(std::string_view expected) {
  if (auto entered = enter_value(); !entered) return entered;
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
  if (text_[offset_] != '{') return Unexpected(invalid_type_at_value(expected));
  return open(true);
}

Result<bool> Reader::next_element() {
  // The top of levels_ must be an array; at depth 0 the index depth_ - 1 would not exist, hence
  // the first test.
  if (depth_ == 0 || (levels_[depth_ - 1] & level_object) != 0) {
    return Unexpected(error_here("next_element called outside an array"));
  }
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a list"));
  std::uint8_t& level = levels_[depth_ - 1];
  const char c = text_[offset_];
  // The closing bracket pops the level in every state, so "[]" answers false on the first call.
  if (c == ']') {
    ++offset_;
    --depth_;
    return false;
  }
  // No comma is due before the first element, and the flag is cleared so that later calls require
  // one. The element's byte is left for the value read to judge, so "[,1]" fails there.
  if ((level & level_first) != 0) {
    level = static_cast<std::uint8_t>(level & ~level_first);
    return true;
  }
  if (c != ',') return Unexpected(error_at_next("expected `,` or `]`"));
  ++offset_;
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
  // A comma directly before the bracket, as in "[1,]", is refused here rather than left for the
  // element read.
  if (text_[offset_] == ']') return Unexpected(error_at_next("trailing comma"));
  return true;
}

Result<void> Reader::end_array() {
  // Used instead of next_element when the caller knows the length; it pops only on `]`.
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a list"));
  const char c = text_[offset_];
  if (c == ']') {
    ++offset_;
    if (depth_ > 0) --depth_;
    return {};
  }
  // A comma means another element remains. When a bracket follows the comma, the more specific
  // trailing-comma error is given; otherwise offset_ now stands on the extra element, and the
  // error counts its first byte.
  if (c == ',') {
    ++offset_;
    skip_white_space();
    if (offset_ < text_.size() && text_[offset_] == ']') {
      return Unexpected(error_at_next("trailing comma"));
    }
  }
  return Unexpected(error_at_next("trailing characters"));
}

Result<bool> Reader::next_key(std::string_view& key) {
  // The top of levels_ must be an object; the depth test keeps depth_ - 1 in range.
  if (depth_ == 0 || (levels_[depth_ - 1] & level_object) == 0) {
    return Unexpected(error_here("next_key called outside an object"));
  }
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing an object"));
  std::uint8_t& level = levels_[depth_ - 1];
  char c = text_[offset_];
  // The closing brace pops the level whether or not a member was read, so "{}" answers false on
  // the first call.
  if (c == '}') {
    ++offset_;
    --depth_;
    return false;
  }
  // For the first member no comma is due and c is already the key's first byte; for later members
  // the comma is consumed and c is reloaded from the byte after it.
  if ((level & level_first) != 0) {
    level = static_cast<std::uint8_t>(level & ~level_first);
  } else if (c == ',') {
    ++offset_;
    skip_white_space();
    if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
    c = text_[offset_];
  } else {
    return Unexpected(error_at_next("expected `,` or `}`"));
  }
  if (c == '"') {
    ++offset_;
    // The key is decoded with keep, so its escapes are resolved. The view may point into scratch_,
    // which the next string read overwrites, so callers must use or copy it before reading the
    // value.
    auto text = scan_string<true>();
    if (!text) return Unexpected(std::move(text.error()));
    key = *text;
    // The `:` is not consumed here; enter_value takes it on the next value read.
    after_key_ = true;
    return true;
  }
  // Reached only after a comma, as in {"a":1,}; without a comma, a `}` has already popped the
  // level above.
  if (c == '}') return Unexpected(error_at_next("trailing comma"));
  return Unexpected(error_at_next("key must be a string"));
}

Result<void> Reader::end_object() {
  // Succeeds only when the `}` is next. If members remain, the next byte is a comma and the answer
  // is "trailing comma"; any other byte gives "trailing characters".
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing an object"));
  const char c = text_[offset_];
  if (c == '}') {
    ++offset_;
    if (depth_ > 0) --depth_;
    return {};
  }
  if (c == ',') return Unexpected(error_at_next("trailing comma"));
  return Unexpected(error_at_next("trailing characters"));
}

Result<void> Reader::finish() {
  skip_white_space();
  // Only white space may remain after the last value; the error counts the first extra byte.
  if (offset_ < text_.size()) return Unexpected(error_at_next("trailing characters"));
  return {};
}

// ---- scalars --------------------------------------------------------------------------------

Result<void> Reader::scan_literal(std::string_view rest) {
  // The caller has consumed the first letter and chose rest from it. The post-increment consumes a
  // mismatching byte before error_here, so the column includes it: "nulx" fails at column 4.
  for (const char expected : rest) {
    if (offset_ == text_.size()) return Unexpected(error_here("EOF while parsing a value"));
    if (text_[offset_++] != expected) return Unexpected(error_here("expected ident"));
  }
  return {};
}

Result<void> Reader::read_null(std::string_view expected) {
  if (auto entered = enter_value(); !entered) return entered;
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
  if (text_[offset_] != 'n') return Unexpected(invalid_type_at_value(expected));
  ++offset_;
  return scan_literal("ull");
}

Result<bool> Reader::read_bool(std::string_view expected) {
  if (auto entered = enter_value(); !entered) return Unexpected(std::move(entered.error()));
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
  const char c = text_[offset_];
  if (c != 't' && c != 'f') return Unexpected(invalid_type_at_value(expected));
  ++offset_;
  // The first letter both selects the remaining letters and, once the scan succeeds, gives the
  // answer.
  if (auto scanned = scan_literal(c == 't' ? "rue" : "alse"); !scanned) {
    return Unexpected(std::move(scanned.error()));
  }
  return c == 't';
}

Result<Number> Reader::read_number(std::string_view expected) {
  if (auto entered = enter_value(); !entered) return Unexpected(std::move(entered.error()));
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
  const char c = text_[offset_];
  if (c != '-' && !is_digit(c)) return Unexpected(invalid_type_at_value(expected));
  return scan_number();
}

Result<std::int64_t> Reader::read_i64(std::string_view expected) {
  auto number = read_number(expected);
  if (!number) return Unexpected(std::move(number.error()));
  // Kind::unsigned_integer is produced only for integers above INT64_MAX, so it is an out-of-range
  // value, while a floating number is a different type. read_number has already consumed the
  // number, so error_here places both errors after its last byte.
  switch (number->kind) {
    case Kind::integer:
      return number->integer;
    case Kind::unsigned_integer:
      return Unexpected(error_here(invalid_value(describe(*number), expected)));
    default:
      return Unexpected(error_here(json::invalid_type(describe(*number), expected)));
  }
}

Result<std::uint64_t> Reader::read_u64(std::string_view expected) {
  auto number = read_number(expected);
  if (!number) return Unexpected(std::move(number.error()));
  switch (number->kind) {
    case Kind::integer:
      // Negative integers are out of range ("invalid value"); Kind::unsigned_integer already holds
      // the values from 2^63 to 2^64-1.
      if (number->integer >= 0) return static_cast<std::uint64_t>(number->integer);
      return Unexpected(error_here(invalid_value(describe(*number), expected)));
    case Kind::unsigned_integer:
      return number->big_unsigned;
    default:
      return Unexpected(error_here(json::invalid_type(describe(*number), expected)));
  }
}

Result<std::uint32_t> Reader::read_u32(std::string_view expected) {
  auto number = read_number(expected);
  if (!number) return Unexpected(std::move(number.error()));
  switch (number->kind) {
    case Kind::integer:
      // Accepts 0 to 4294967295. 4294967296 still arrives as Kind::integer and fails as an invalid
      // value, as does every unsigned_integer, since all of them exceed this range.
      if (number->integer >= 0 && number->integer <= static_cast<std::int64_t>(UINT32_MAX)) {
        return static_cast<std::uint32_t>(number->integer);
      }
      return Unexpected(error_here(invalid_value(describe(*number), expected)));
    case Kind::unsigned_integer:
      return Unexpected(error_here(invalid_value(describe(*number), expected)));
    default:
      return Unexpected(error_here(json::invalid_type(describe(*number), expected)));
  }
}

Result<double> Reader::read_f64(std::string_view expected) {
  auto number = read_number(expected);
  if (!number) return Unexpected(std::move(number.error()));
  switch (number->kind) {
    // Integers above 2^53 in magnitude may round to the nearest double in either cast; floating
    // numbers pass through unchanged.
    case Kind::integer:
      return static_cast<double>(number->integer);
    case Kind::unsigned_integer:
      return static_cast<double>(number->big_unsigned);
    default:
      return number->floating;
  }
}

Result<std::string_view> Reader::read_string_view(std::string_view expected) {
  if (auto entered = enter_value(); !entered) return Unexpected(std::move(entered.error()));
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
  if (text_[offset_] != '"') return Unexpected(invalid_type_at_value(expected));
  // The quotation mark is consumed here, because scan_string starts after it.
  ++offset_;
  return scan_string<true>();
}

Result<std::string> Reader::read_string(std::string_view expected) {
  auto text = read_string_view(expected);
  if (!text) return Unexpected(std::move(text.error()));
  // Copies because the view may point into scratch_, which the next string read overwrites.
  return std::string(*text);
}

Result<void> Reader::read_string_into(std::string& out, std::string_view expected) {
  auto text = read_string_view(expected);
  if (!text) return Unexpected(std::move(text.error()));
  // assign reuses out's capacity when that capacity suffices.
  out.assign(text->data(), text->size());
  return {};
}

// ---- skipping and mismatches ----------------------------------------------------------------

Result<void> Reader::skip_value() {
  // The skip is iterative. Containers are entered with open and left through next_element and
  // next_key, so depth_ serves as the stack and the max_depth limit applies as for any other read.
  // The skip ends when depth_ returns to base. Example: skipping [1,{"a":2}] from depth 0 opens
  // depth 1, reads 1, opens the object to depth 2, takes key a and reads 2. Then next_key and
  // next_element answer false, which returns the depth to 0.
  const int base = depth_;
  for (;;) {
    // enter_value also consumes the `:` left by a next_key issued in the inner loop.
    if (auto entered = enter_value(); !entered) return entered;
    if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
    Result<void> read;
    switch (text_[offset_]) {
      case '[':
        read = open(false);
        break;
      case '{':
        read = open(true);
        break;
      case 'n':
        ++offset_;
        read = scan_literal("ull");
        break;
      case 't':
        ++offset_;
        read = scan_literal("rue");
        break;
      case 'f':
        ++offset_;
        read = scan_literal("alse");
        break;
      case '"': {
        ++offset_;
        // keep is false, so scratch_ is left alone and escapes are checked but not decoded.
        auto text = scan_string<false>();
        if (!text) return Unexpected(std::move(text.error()));
        break;
      }
      default: {
        const char c = text_[offset_];
        // Any byte that starts no value, such as a bare `x` or a `,` where a value is due, ends
        // the skip here.
        if (c != '-' && !is_digit(c)) return Unexpected(error_at_next("expected value"));
        auto number = scan_number();
        if (!number) return Unexpected(std::move(number.error()));
        break;
      }
    }
    if (!read) return read;
    // Close the containers that end here, until another value is due or the skip is done.
    for (;;) {
      if (depth_ == base) return {};
      Result<bool> more;
      // The top container decides which call advances it. Each call consumes a comma and answers
      // true when another member follows, or it pops its level at the closing bracket and answers
      // false; the loop then tests the next outer level.
      if ((levels_[depth_ - 1] & level_object) != 0) {
        std::string_view key;
        more = next_key(key);
      } else {
        more = next_element();
      }
      if (!more) return Unexpected(std::move(more.error()));
      // A member follows: the outer loop reads it, first consuming the colon after a key.
      if (*more) break;
    }
  }
}

std::string Reader::invalid_type(std::string_view expected) {
  // Consumes white space and a pending colon first, then describes the value that starts there.
  if (auto entered = enter_value(); !entered) return std::move(entered.error());
  return invalid_type_at_value(expected);
}

std::string Reader::invalid_type_at_value(std::string_view expected) {
  // A scalar that is itself malformed answers its syntax error from the scanner instead of the
  // mismatch text.
  if (offset_ == text_.size()) return error_at_next("EOF while parsing a value");
  const char c = text_[offset_];
  switch (c) {
    case 'n': {
      ++offset_;
      if (auto scanned = scan_literal("ull"); !scanned) return std::move(scanned.error());
      return error_here(json::invalid_type("null", expected));
    }
    case 't':
    case 'f': {
      ++offset_;
      if (auto scanned = scan_literal(c == 't' ? "rue" : "alse"); !scanned) {
        return std::move(scanned.error());
      }
      return error_here(json::invalid_type(describe_bool(c == 't'), expected));
    }
    case '"': {
      ++offset_;
      auto text = scan_string<true>();
      if (!text) return std::move(text.error());
      return error_here(json::invalid_type(describe_string(*text), expected));
    }
    case '[':
      return error_here(json::invalid_type("sequence", expected));
    case '{':
      return error_here(json::invalid_type("map", expected));
    default: {
      // A byte that starts no value answers the syntax error alone, and no mismatch text is built.
      if (c != '-' && !is_digit(c)) return error_at_next("expected value");
      auto number = scan_number();
      if (!number) return std::move(number.error());
      return error_here(json::invalid_type(describe(*number), expected));
    }
  }
}

}  // namespace tervalo::json

#pragma once
// A pull reader over JSON text (RFC 8259, strict), for reading records field by field in text
// order the way serde's Deserializer does, and the base of parse().
//
// Usage, for a list of records:
//
//   Reader reader(text);
//   if (auto ok = reader.begin_array(); !ok) return std::unexpected(ok.error());
//   for (;;) {
//     auto more = reader.next_element();          // consumes `,` or the closing `]`
//     if (!more) return std::unexpected(more.error());
//     if (!*more) break;
//     ... read one element: peek(), read_string(), begin_object() + next_key(), skip_value() ...
//   }
//   if (auto ok = reader.finish(); !ok) ...      // "trailing characters at line 1 column 3"
//
// An object is read with begin_object() and next_key(key) until it answers false (it has then
// consumed the `}`); after each key exactly one value read follows (read_*, begin_*, skip_value),
// which first consumes the `:`.
//
// Rules (serde_json's, so that records read alike in host and engine):
// - White space is blank, tab, line feed and carriage return.
// - Numbers: an integer is written without fraction and exponent; "1.0" and "1e2" are floating.
//   Integers from -2^63 to 2^64-1 stay integers; other integers become floating (rounded), "-0"
//   becomes floating -0.0, as serde_json does. A number whose magnitude exceeds the double range
//   ("1E400") fails with "number out of range"; one below the smallest double reads as 0.0.
//   Leading zeros ("01"), "1.", ".5", "+1", "1e" fail with "invalid number" (or "EOF while
//   parsing a value" when the text ends there).
// - Strings must be valid UTF-8; escapes \" \\ \/ \b \f \n \r \t \uXXXX, with surrogate pairs
//   for characters above U+FFFF; lone surrogates and invalid UTF-8 are refused. \u0000 is allowed.
// - At most 127 arrays/objects nested in one another (also inside skip_value()); opening a 128th
//   fails with "recursion limit exceeded".
// - Every error text ends with " at line {L} column {C}" (1-based line; the column counts bytes
//   on that line up to and including the byte where reading stopped, so it is 0 when nothing of
//   the line was consumed), the same positions serde_json reports.
//
// Value-reading calls given a value of another kind answer serde's mismatch text, e.g.
// read_string() on 5 gives "invalid type: integer `5`, expected a string at line 1 column 9";
// the `expected` parameters set the part after "expected" (a record passes e.g. "struct Address"
// to invalid_type()).
//
// The reader does not own the text; keep it alive while reading. After an error the reader is in
// no defined state: stop reading.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo::json {

// Arrays and objects that may be open at the same time.
inline constexpr int max_depth = 127;

// The kind of the next value, from its first byte. `invalid` is a byte that starts no value.
enum class Token : std::uint8_t {
  null,
  boolean,
  number,
  string,
  array,
  object,
  end_of_input,
  invalid
};

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
};

class Reader {
 public:
  explicit Reader(std::string_view text) noexcept : text_(text) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // Skips white space (and the `:` after a key) and tells the kind of the next value without
  // consuming it; end_of_input when only white space is left.
  Result<Token> peek();

  // Scalars. On another kind of value: "invalid type: {found}, expected {expected}".
  Result<void> read_null(std::string_view expected = "unit");
  Result<bool> read_bool(std::string_view expected = "a boolean");
  // Any number, integer and floating kept apart.
  Result<Number> read_number(std::string_view expected = "a number");
  // Integers only; an integer out of range gives "invalid value: integer `{n}`, expected ...",
  // a floating number "invalid type: floating point `{x}`, expected ...".
  Result<std::int64_t> read_i64(std::string_view expected = "i64");
  Result<std::uint64_t> read_u64(std::string_view expected = "u64");
  Result<std::uint32_t> read_u32(std::string_view expected = "u32");
  // Any number, integers converted.
  Result<double> read_f64(std::string_view expected = "f64");
  // A string. The view points into the text or into the reader's scratch buffer and stays valid
  // only until the next call on the reader.
  Result<std::string_view> read_string_view(std::string_view expected = "a string");
  Result<std::string> read_string(std::string_view expected = "a string");
  // Assigns the string to out, reusing its capacity.
  Result<void> read_string_into(std::string& out, std::string_view expected = "a string");

  // Arrays. begin_array consumes `[` (on another value: invalid type, expected {expected}).
  Result<void> begin_array(std::string_view expected = "a sequence");
  // Inside an array: true when an element follows (its `,` consumed); false when the array ended
  // (its `]` consumed). Errors: "expected `,` or `]`", "trailing comma", "EOF while parsing a
  // list".
  Result<bool> next_element();
  // For arrays of fixed length, after the last expected element: consumes `]`; another element
  // gives "trailing characters" (a `,` before `]` "trailing comma").
  Result<void> end_array();

  // Objects. begin_object consumes `{` (on another value: invalid type, expected {expected}).
  Result<void> begin_object(std::string_view expected = "a map");
  // Inside an object: true with the next key (valid until the next call on the reader; the `:`
  // is consumed by the following value read); false when the object ended (its `}` consumed).
  // Errors: "expected `,` or `}`", "key must be a string", "trailing comma", "EOF while parsing an
  // object".
  Result<bool> next_key(std::string_view& key);
  // Consumes `}` where the caller stops reading an object's members early.
  Result<void> end_object();

  // Reads and discards one value of any kind, checking it as strictly as the other calls do.
  Result<void> skip_value();
  // Only white space may follow: otherwise "trailing characters".
  Result<void> finish();

  // serde's invalid-type error for the next value: consumes it when it is a scalar (to name it),
  // leaves an array or object unread, and positions the text after what it consumed.
  // Example: on `"12"` with expected "u64": "invalid type: string \"12\", expected u64 at line 1
  // column 4". A byte that starts no value gives "expected value".
  std::string invalid_type(std::string_view expected);

  // message + " at line L column C" for the position after the last consumed byte.
  std::string error_here(std::string_view message) const;
  // The same, counting the next unconsumed byte as read (serde's position for syntax errors).
  std::string error_at_next(std::string_view message) const;

  Position position() const { return position_of(offset_); }
  // Bytes consumed so far.
  std::size_t offset() const { return offset_; }
  // Arrays and objects open now.
  int depth() const { return depth_; }
  std::string_view text() const { return text_; }

 private:
  static constexpr std::uint8_t level_object = 1;
  static constexpr std::uint8_t level_first = 2;

  Position position_of(std::size_t index) const;
  void skip_white_space();
  Result<void> enter_value();
  std::string invalid_type_at_value(std::string_view expected);
  Result<void> open(bool is_object);
  Result<void> scan_literal(std::string_view rest);
  Result<Number> scan_number();
  Result<double> to_double(std::size_t start, long long magnitude);
  template <bool keep>
  Result<std::string_view> scan_string();
  Result<void> scan_escape(std::string* out);
  Result<std::uint32_t> scan_hex4();

  std::string_view text_;
  std::size_t offset_ = 0;
  int depth_ = 0;
  bool after_key_ = false;
  std::uint8_t levels_[max_depth] = {};
  std::string scratch_;
};

}  // namespace tervalo::json

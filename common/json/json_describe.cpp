/*
 * Builds the serde-worded names of JSON values, the mismatch messages that embed them, and the
 * command bridge's argument converters. describe(Value) and describe(Number) dispatch on the kind
 * to one describe_* function each. The message builders splice a found description and an expected
 * phrase into fixed templates. The to_* converters call describe() only on failure, so a
 * successful conversion builds no text.
 */
#include "json/json_describe.hpp"

#include <cstdint>

#include "json/json_write.hpp"

namespace tervalo::json {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

// Reserves the summed length first so that up to four pieces append without regrowth; c and d
// default to empty and add nothing.
std::string concat(std::string_view a, std::string_view b, std::string_view c = {},
                   std::string_view d = {}) {
  std::string out;
  out.reserve(a.size() + b.size() + c.size() + d.size());
  out.append(a).append(b).append(c).append(d);
  return out;
}

// \u{hex} without leading zeros, as Rust's Debug form writes characters it cannot show.
void append_braced_escape(std::string& out, std::uint32_t code_point) {
  out.append("\\u{");
  bool started = false;
  for (int shift = 20; shift >= 0; shift -= 4) {
    const unsigned digit = (code_point >> shift) & 15;
    if (digit != 0 || started || shift == 0) {
      out.push_back(hex_digits[digit]);
      started = true;
    }
  }
  out.push_back('}');
}

}  // namespace

std::string describe_bool(bool value) {
  return value ? "boolean `true`" : "boolean `false`";
}

// append_integer writes the signed decimal, so -3 gives integer `-3`; describe_unsigned uses the
// same wording for values of the unsigned kind.
std::string describe_integer(std::int64_t value) {
  std::string out = "integer `";
  append_integer(out, value);
  out.push_back('`');
  return out;
}

std::string describe_unsigned(std::uint64_t value) {
  std::string out = "integer `";
  append_unsigned(out, value);
  out.push_back('`');
  return out;
}

// The text comes from format_double, which per the tests keeps .0 on whole values (1.0, -0.0) and
// writes 1e300 with an exponent.
std::string describe_float(double value) {
  return concat("floating point `", format_double(value), "`");
}

std::string describe_string(std::string_view text) {
  std::string out;
  // The 9 reserved bytes are the 8 of the prefix plus the closing quotation mark; escapes may
  // still grow the string.
  out.reserve(text.size() + 9);
  out.append("string \"");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    switch (byte) {
      case '\0':
        out.append("\\0");
        continue;
      case '\t':
        out.append("\\t");
        continue;
      case '\r':
        out.append("\\r");
        continue;
      case '\n':
        out.append("\\n");
        continue;
      case '\\':
        out.append("\\\\");
        continue;
      case '"':
        out.append("\\\"");
        continue;
      default:
        break;
    }
    if (byte < 0x20 || byte == 0x7f) {
      append_braced_escape(out, byte);
    } else if (byte == 0xc2 && i + 1 < text.size() &&
               static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
               static_cast<unsigned char>(text[i + 1]) <= 0x9f) {
      // C1 control characters U+0080..U+009F
      append_braced_escape(out, static_cast<unsigned char>(text[i + 1]));
      ++i;
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  out.push_back('"');
  return out;
}

std::string describe(const Number& number) {
  switch (number.kind) {
    case Kind::unsigned_integer:
      return describe_unsigned(number.big_unsigned);
    case Kind::floating:
      return describe_float(number.floating);
    default:
      return describe_integer(number.integer);
  }
}

// Arrays and objects are named by kind only, without their contents; a kind value outside the
// listed cases yields "null".
std::string describe(const Value& value) {
  switch (value.kind()) {
    case Kind::null:
      return "null";
    case Kind::boolean:
      return describe_bool(value.as_bool());
    case Kind::integer:
      return describe_integer(value.as_int());
    case Kind::unsigned_integer:
      return describe_unsigned(value.as_big_uint());
    case Kind::floating:
      return describe_float(value.as_double());
    case Kind::string:
      return describe_string(value.as_string());
    case Kind::array:
      return "sequence";
    case Kind::object:
      return "map";
  }
  return "null";
}

std::string invalid_type(std::string_view found, std::string_view expected) {
  return concat("invalid type: ", found, ", expected ", expected);
}

std::string invalid_value(std::string_view found, std::string_view expected) {
  return concat("invalid value: ", found, ", expected ", expected);
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  std::string out = "invalid length ";
  append_unsigned(out, length);
  out.append(", expected ").append(expected);
  return out;
}

std::string missing_field(std::string_view name) {
  return concat("missing field `", name, "`");
}

std::string duplicate_field(std::string_view name) {
  return concat("duplicate field `", name, "`");
}

Result<std::string> to_string_arg(const Value& value) {
  if (value.is_string()) return value.as_string();
  return std::unexpected(invalid_type(describe(value), "a string"));
}

Result<std::vector<std::string>> to_string_list(const Value& value) {
  if (!value.is_array()) return std::unexpected(invalid_type(describe(value), "a sequence"));
  std::vector<std::string> list;
  list.reserve(value.as_array().size());
  for (const Value& element : value.as_array()) {
    if (!element.is_string()) return std::unexpected(invalid_type(describe(element), "a string"));
    list.push_back(element.as_string());
  }
  return list;
}

// A signed integer is checked against 0..UINT32_MAX, so both 4294967296 and -1 give invalid value.
// The unsigned kind is refused without looking at its size. Floats are an invalid type even when
// whole, such as 2.0.
Result<std::uint32_t> to_u32(const Value& value) {
  switch (value.kind()) {
    case Kind::integer: {
      const std::int64_t n = value.as_int();
      if (n >= 0 && n <= static_cast<std::int64_t>(UINT32_MAX))
        return static_cast<std::uint32_t>(n);
      return std::unexpected(invalid_value(describe_integer(n), "u32"));
    }
    case Kind::unsigned_integer:
      return std::unexpected(invalid_value(describe_unsigned(value.as_big_uint()), "u32"));
    default:
      return std::unexpected(invalid_type(describe(value), "u32"));
  }
}

// Non-negative signed integers widen unchanged and the unsigned kind passes as it is, so the whole
// range up to UINT64_MAX is accepted.
Result<std::uint64_t> to_u64(const Value& value) {
  switch (value.kind()) {
    case Kind::integer: {
      const std::int64_t n = value.as_int();
      if (n >= 0) return static_cast<std::uint64_t>(n);
      return std::unexpected(invalid_value(describe_integer(n), "u64"));
    }
    case Kind::unsigned_integer:
      return value.as_big_uint();
    default:
      return std::unexpected(invalid_type(describe(value), "u64"));
  }
}

}  // namespace tervalo::json

#include "json/json_reader.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#if !(defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L) && !defined(__wasi__)
#include <locale.h>
#endif

#include "json/json_describe.hpp"
#include "json/json_write.hpp"

namespace tervalo::json {
namespace {

using Unexpected = std::unexpected<std::string>;

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// ASCII bytes that stand in a string as they are: from U+0020 on, except `"` and `\`.
constexpr std::array<bool, 256> plain_byte = [] {
  std::array<bool, 256> table{};
  for (int c = 0x20; c < 0x80; ++c) table[c] = true;
  table['"'] = false;
  table['\\'] = false;
  return table;
}();

// Length of the well-formed UTF-8 sequence at p whose first byte is 0x80 or above (Unicode
// table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF); 0 when ill-formed.
std::size_t utf8_sequence_length(const unsigned char* p, std::size_t available) {
  const unsigned char c = p[0];
  auto in = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i < available && p[i] >= low && p[i] <= high;
  };
  if (c >= 0xc2 && c <= 0xdf) return in(1, 0x80, 0xbf) ? 2 : 0;
  if (c == 0xe0) return in(1, 0xa0, 0xbf) && in(2, 0x80, 0xbf) ? 3 : 0;
  if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) {
    return in(1, 0x80, 0xbf) && in(2, 0x80, 0xbf) ? 3 : 0;
  }
  if (c == 0xed) return in(1, 0x80, 0x9f) && in(2, 0x80, 0xbf) ? 3 : 0;
  if (c == 0xf0) return in(1, 0x90, 0xbf) && in(2, 0x80, 0xbf) && in(3, 0x80, 0xbf) ? 4 : 0;
  if (c >= 0xf1 && c <= 0xf3) {
    return in(1, 0x80, 0xbf) && in(2, 0x80, 0xbf) && in(3, 0x80, 0xbf) ? 4 : 0;
  }
  if (c == 0xf4) return in(1, 0x80, 0x8f) && in(2, 0x80, 0xbf) && in(3, 0x80, 0xbf) ? 4 : 0;
  return 0;
}

void append_utf8(std::string& out, std::uint32_t code_point) {
  if (code_point < 0x80) {
    out.push_back(static_cast<char>(code_point));
  } else if (code_point < 0x800) {
    const char bytes[2] = {static_cast<char>(0xc0 | (code_point >> 6)),
                           static_cast<char>(0x80 | (code_point & 0x3f))};
    out.append(bytes, 2);
  } else if (code_point < 0x10000) {
    const char bytes[3] = {static_cast<char>(0xe0 | (code_point >> 12)),
                           static_cast<char>(0x80 | ((code_point >> 6) & 0x3f)),
                           static_cast<char>(0x80 | (code_point & 0x3f))};
    out.append(bytes, 3);
  } else {
    const char bytes[4] = {static_cast<char>(0xf0 | (code_point >> 18)),
                           static_cast<char>(0x80 | ((code_point >> 12) & 0x3f)),
                           static_cast<char>(0x80 | ((code_point >> 6) & 0x3f)),
                           static_cast<char>(0x80 | (code_point & 0x3f))};
    out.append(bytes, 4);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view control_character_message =
    "control character (\\u0000-\\u001F) found while parsing a string";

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
    if (c != ' ' && c != '\n' && c != '\t' && c != '\r') break;
    ++i;
  }
  offset_ = i;
}

Result<void> Reader::enter_value() {
  skip_white_space();
  if (after_key_) {
    if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing an object"));
    if (text_[offset_] != ':') return Unexpected(error_at_next("expected `:`"));
    ++offset_;
    after_key_ = false;
    skip_white_space();
  }
  return {};
}

Result<void> Reader::open(bool is_object) {
  if (depth_ >= max_depth) return Unexpected(error_at_next("recursion limit exceeded"));
  ++offset_;
  levels_[depth_++] = static_cast<std::uint8_t>(level_first | (is_object ? level_object : 0));
  return {};
}

Result<Token> Reader::peek() {
  if (auto entered = enter_value(); !entered) return Unexpected(std::move(entered.error()));
  if (offset_ == text_.size()) return Token::end_of_input;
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
  if (depth_ == 0 || (levels_[depth_ - 1] & level_object) != 0) {
    return Unexpected(error_here("next_element called outside an array"));
  }
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a list"));
  std::uint8_t& level = levels_[depth_ - 1];
  const char c = text_[offset_];
  if (c == ']') {
    ++offset_;
    --depth_;
    return false;
  }
  if ((level & level_first) != 0) {
    level = static_cast<std::uint8_t>(level & ~level_first);
    return true;
  }
  if (c != ',') return Unexpected(error_at_next("expected `,` or `]`"));
  ++offset_;
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a value"));
  if (text_[offset_] == ']') return Unexpected(error_at_next("trailing comma"));
  return true;
}

Result<void> Reader::end_array() {
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing a list"));
  const char c = text_[offset_];
  if (c == ']') {
    ++offset_;
    if (depth_ > 0) --depth_;
    return {};
  }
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
  if (depth_ == 0 || (levels_[depth_ - 1] & level_object) == 0) {
    return Unexpected(error_here("next_key called outside an object"));
  }
  skip_white_space();
  if (offset_ == text_.size()) return Unexpected(error_at_next("EOF while parsing an object"));
  std::uint8_t& level = levels_[depth_ - 1];
  char c = text_[offset_];
  if (c == '}') {
    ++offset_;
    --depth_;
    return false;
  }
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
    auto text = scan_string<true>();
    if (!text) return Unexpected(std::move(text.error()));
    key = *text;
    after_key_ = true;
    return true;
  }
  if (c == '}') return Unexpected(error_at_next("trailing comma"));
  return Unexpected(error_at_next("key must be a string"));
}

Result<void> Reader::end_object() {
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
  if (offset_ < text_.size()) return Unexpected(error_at_next("trailing characters"));
  return {};
}

// ---- scalars --------------------------------------------------------------------------------

Result<void> Reader::scan_literal(std::string_view rest) {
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
  ++offset_;
  return scan_string<true>();
}

Result<std::string> Reader::read_string(std::string_view expected) {
  auto text = read_string_view(expected);
  if (!text) return Unexpected(std::move(text.error()));
  return std::string(*text);
}

Result<void> Reader::read_string_into(std::string& out, std::string_view expected) {
  auto text = read_string_view(expected);
  if (!text) return Unexpected(std::move(text.error()));
  out.assign(text->data(), text->size());
  return {};
}

// Numbers as serde_json reads them (see the header). `magnitude` tracks the decimal exponent of
// the leading digit so that a conversion that is out of range can tell overflow from underflow.
Result<Number> Reader::scan_number() {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  const std::size_t start = offset_;
  std::size_t i = offset_;
  const bool negative = data[i] == '-';
  if (negative) ++i;
  if (i == size) {
    offset_ = i;
    return Unexpected(error_here("EOF while parsing a value"));
  }
  const char first = data[i++];
  std::uint64_t significand = 0;
  bool overflow = false;
  long long magnitude = 0;  // value = 0.ddd * 10^magnitude
  if (first == '0') {
    if (i < size && is_digit(data[i])) {
      offset_ = i;
      return Unexpected(error_at_next("invalid number"));
    }
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    magnitude = 1;
    while (i < size && is_digit(data[i])) {
      const auto digit = static_cast<std::uint64_t>(data[i] - '0');
      if (!overflow) {
        if (significand > (UINT64_MAX - digit) / 10) {
          overflow = true;
        } else {
          significand = significand * 10 + digit;
        }
      }
      ++magnitude;
      ++i;
    }
  } else {
    offset_ = i;
    return Unexpected(error_here("invalid number"));
  }

  bool is_float = overflow;
  if (i < size && data[i] == '.') {
    is_float = true;
    ++i;
    const std::size_t digits_start = i;
    bool significant = magnitude > 0;
    while (i < size && is_digit(data[i])) {
      if (!significant) {
        if (data[i] == '0') {
          --magnitude;
        } else {
          significant = true;
        }
      }
      ++i;
    }
    if (i == digits_start) {
      offset_ = i;
      return Unexpected(error_at_next(i == size ? "EOF while parsing a value" : "invalid number"));
    }
  }
  if (i < size && (data[i] == 'e' || data[i] == 'E')) {
    is_float = true;
    ++i;
    bool exponent_negative = false;
    if (i < size && (data[i] == '+' || data[i] == '-')) exponent_negative = data[i++] == '-';
    if (i == size) {
      offset_ = i;
      return Unexpected(error_here("EOF while parsing a value"));
    }
    const char c = data[i++];
    if (!is_digit(c)) {
      offset_ = i;
      return Unexpected(error_here("invalid number"));
    }
    long long exponent = c - '0';
    while (i < size && is_digit(data[i])) {
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (data[i] - '0');
      ++i;
    }
    magnitude += exponent_negative ? -exponent : exponent;
  }
  offset_ = i;

  Number number;
  if (!is_float) {
    if (!negative) {
      if (significand <= static_cast<std::uint64_t>(INT64_MAX)) {
        number.kind = Kind::integer;
        number.integer = static_cast<std::int64_t>(significand);
      } else {
        number.kind = Kind::unsigned_integer;
        number.big_unsigned = significand;
      }
      return number;
    }
    constexpr std::uint64_t int64_min_magnitude = static_cast<std::uint64_t>(INT64_MAX) + 1;
    if (significand != 0 && significand <= int64_min_magnitude) {
      number.kind = Kind::integer;
      number.integer =
          significand == int64_min_magnitude ? INT64_MIN : -static_cast<std::int64_t>(significand);
      return number;
    }
    // -0 and integers below -2^63 are floating, as in serde_json.
    number.kind = Kind::floating;
    number.floating = -static_cast<double>(significand);
    return number;
  }
  auto value = to_double(start, magnitude);
  if (!value) return Unexpected(std::move(value.error()));
  number.kind = Kind::floating;
  number.floating = *value;
  return number;
}

Result<double> Reader::to_double(std::size_t start, long long magnitude) {
  const char* first = text_.data() + start;
  const char* last = text_.data() + offset_;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
  double value = 0.0;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) {
    if (magnitude > 0) return Unexpected(error_here("number out of range"));
    return *first == '-' ? -0.0 : 0.0;
  }
  if (error != std::errc() || end != last) return Unexpected(error_here("invalid number"));
  return value;
#else
  // libc++ 16 (the wasm build) has no floating-point from_chars. strtod is correctly rounded in
  // wasi-libc (musl) and glibc; it needs a terminated copy and, outside WASI, the C locale so
  // that a program locale with a decimal comma does not change the reading.
  (void)magnitude;
  const auto length = static_cast<std::size_t>(last - first);
  char small[64];
  std::string large;
  const char* terminated = small;
  if (length < sizeof small) {
    std::memcpy(small, first, length);
    small[length] = '\0';
  } else {
    large.assign(first, length);
    terminated = large.c_str();
  }
#if defined(__wasi__)
  const double value = std::strtod(terminated, nullptr);
#else
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const double value = strtod_l(terminated, nullptr, c_locale);
#endif
  if (std::isinf(value)) return Unexpected(error_here("number out of range"));
  return value;
#endif
}

// ---- strings --------------------------------------------------------------------------------

Result<std::uint32_t> Reader::scan_hex4() {
  if (text_.size() - offset_ < 4) {
    offset_ = text_.size();
    return Unexpected(error_here("EOF while parsing a string"));
  }
  std::uint32_t value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    const int digit = hex_value(text_[offset_ + static_cast<std::size_t>(i)]);
    valid = valid && digit >= 0;
    value = (value << 4) | static_cast<std::uint32_t>(digit & 15);
  }
  offset_ += 4;
  if (!valid) return Unexpected(error_here("invalid escape"));
  return value;
}

// After the backslash. Appends the decoded character to out unless out is null.
Result<void> Reader::scan_escape(std::string* out) {
  if (offset_ == text_.size()) return Unexpected(error_here("EOF while parsing a string"));
  char decoded;
  switch (text_[offset_++]) {
    case '"':
      decoded = '"';
      break;
    case '\\':
      decoded = '\\';
      break;
    case '/':
      decoded = '/';
      break;
    case 'b':
      decoded = '\b';
      break;
    case 'f':
      decoded = '\f';
      break;
    case 'n':
      decoded = '\n';
      break;
    case 'r':
      decoded = '\r';
      break;
    case 't':
      decoded = '\t';
      break;
    case 'u': {
      auto unit = scan_hex4();
      if (!unit) return Unexpected(std::move(unit.error()));
      std::uint32_t code_point = *unit;
      if (code_point >= 0xdc00 && code_point <= 0xdfff) {
        return Unexpected(error_here("lone leading surrogate in hex escape"));
      }
      if (code_point >= 0xd800 && code_point <= 0xdbff) {
        // A leading surrogate must be followed by \u and a trailing one.
        for (const char expected : {'\\', 'u'}) {
          if (offset_ == text_.size()) return Unexpected(error_here("EOF while parsing a string"));
          if (text_[offset_++] != expected) {
            return Unexpected(error_here("unexpected end of hex escape"));
          }
        }
        auto low = scan_hex4();
        if (!low) return Unexpected(std::move(low.error()));
        if (*low < 0xdc00 || *low > 0xdfff) {
          return Unexpected(error_here("lone leading surrogate in hex escape"));
        }
        code_point = 0x10000 + ((code_point - 0xd800) << 10) + (*low - 0xdc00);
      }
      if (out != nullptr) append_utf8(*out, code_point);
      return {};
    }
    default:
      return Unexpected(error_here("invalid escape"));
  }
  if (out != nullptr) out->push_back(decoded);
  return {};
}

// After the opening quotation mark. Unescaped strings are answered as views into the text;
// strings with escapes are decoded into scratch_ (when keep is false nothing is kept).
template <bool keep>
Result<std::string_view> Reader::scan_string() {
  const char* data = text_.data();
  const std::size_t size = text_.size();
  std::size_t start = offset_;
  std::size_t i = offset_;
  bool copied = false;
  for (;;) {
    while (i < size) {
      const auto byte = static_cast<unsigned char>(data[i]);
      if (plain_byte[byte]) {
        ++i;
        continue;
      }
      if (byte < 0x80) break;
      const std::size_t length =
          utf8_sequence_length(reinterpret_cast<const unsigned char*>(data + i), size - i);
      if (length == 0) {
        offset_ = i + 1;
        return Unexpected(error_here("invalid unicode code point"));
      }
      i += length;
    }
    if (i == size) {
      offset_ = size;
      return Unexpected(error_here("EOF while parsing a string"));
    }
    const char c = data[i];
    if (c == '"') {
      offset_ = i + 1;
      if constexpr (keep) {
        if (copied) {
          scratch_.append(data + start, i - start);
          return std::string_view(scratch_);
        }
      }
      return std::string_view(data + start, i - start);
    }
    if (c == '\\') {
      if constexpr (keep) {
        if (!copied) {
          scratch_.clear();
          copied = true;
        }
        scratch_.append(data + start, i - start);
      }
      offset_ = i + 1;
      if (auto escaped = scan_escape(keep ? &scratch_ : nullptr); !escaped) {
        return Unexpected(std::move(escaped.error()));
      }
      start = i = offset_;
      continue;
    }
    offset_ = i + 1;
    return Unexpected(error_here(control_character_message));
  }
}

// ---- skipping and mismatches ----------------------------------------------------------------

Result<void> Reader::skip_value() {
  const int base = depth_;
  for (;;) {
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
        auto text = scan_string<false>();
        if (!text) return Unexpected(std::move(text.error()));
        break;
      }
      default: {
        const char c = text_[offset_];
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
      if ((levels_[depth_ - 1] & level_object) != 0) {
        std::string_view key;
        more = next_key(key);
      } else {
        more = next_element();
      }
      if (!more) return Unexpected(std::move(more.error()));
      if (*more) break;
    }
  }
}

std::string Reader::invalid_type(std::string_view expected) {
  if (auto entered = enter_value(); !entered) return std::move(entered.error());
  return invalid_type_at_value(expected);
}

std::string Reader::invalid_type_at_value(std::string_view expected) {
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
      if (c != '-' && !is_digit(c)) return error_at_next("expected value");
      auto number = scan_number();
      if (!number) return std::move(number.error());
      return error_here(json::invalid_type(describe(*number), expected));
    }
  }
}

}  // namespace tervalo::json

/*
 * Scans numbers and strings starting at offset_, after the caller in json_reader.cpp has checked
 * the first byte and, for a string, consumed the opening quotation mark. scan_number walks the
 * number grammar once, gathering an integer significand and a decimal magnitude. It keeps fitting
 * integers as integers and passes the other numbers, by their text span, to to_double. scan_string
 * walks bytes with plain_byte and utf8_sequence_length and answers an escape-free string as a view
 * into the text. Otherwise it builds the decoded string in scratch_ through scan_escape, scan_hex4
 * and append_utf8.
 */
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "json/json_reader.hpp"

#if !(defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L) && !defined(__wasi__)
#include <locale.h>
#endif

// The reader's lexical scanning: numbers, strings with their escapes, UTF-8 checking.

namespace tervalo::json {
namespace {

using Unexpected = std::unexpected<std::string>;

constexpr bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

// ASCII bytes that stand in a string as they are: from U+0020 on, except `"` and `\`.
constexpr std::array<bool, 256> plain_byte = [] {
  // Built at compile time by the lambda. Bytes below 0x20 are control characters refused in
  // strings, and bytes from 0x80 go to the UTF-8 check, so both stay false; `"` and `\` are false
  // so the fast loop stops at them.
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
  // Bounds are tested before each read, so a sequence cut off by the end of the text answers 0
  // instead of reading past it.
  auto in = [&](std::size_t i, unsigned char low, unsigned char high) {
    return i < available && p[i] >= low && p[i] <= high;
  };
  // Lead bytes 0xc0 and 0xc1 could only start overlong two-byte forms and fall through to 0, as do
  // bare continuation bytes 0x80 to 0xbf and lead bytes from 0xf5 up.
  if (c >= 0xc2 && c <= 0xdf) return in(1, 0x80, 0xbf) ? 2 : 0;
  // After 0xe0 the second byte must be at least 0xa0; e0 80 80 would be an overlong form and
  // answers 0.
  if (c == 0xe0) return in(1, 0xa0, 0xbf) && in(2, 0x80, 0xbf) ? 3 : 0;
  if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef) {
    return in(1, 0x80, 0xbf) && in(2, 0x80, 0xbf) ? 3 : 0;
  }
  // After 0xed the second byte is capped at 0x9f, which excludes U+D800 to U+DFFF.
  if (c == 0xed) return in(1, 0x80, 0x9f) && in(2, 0x80, 0xbf) ? 3 : 0;
  // After 0xf0 the second byte must be at least 0x90 to exclude overlong four-byte forms.
  if (c == 0xf0) return in(1, 0x90, 0xbf) && in(2, 0x80, 0xbf) && in(3, 0x80, 0xbf) ? 4 : 0;
  if (c >= 0xf1 && c <= 0xf3) {
    return in(1, 0x80, 0xbf) && in(2, 0x80, 0xbf) && in(3, 0x80, 0xbf) ? 4 : 0;
  }
  // After 0xf4 the second byte is capped at 0x8f, so nothing above U+10FFFF passes.
  if (c == 0xf4) return in(1, 0x80, 0x8f) && in(2, 0x80, 0xbf) && in(3, 0x80, 0xbf) ? 4 : 0;
  return 0;
}

// scan_escape passes only values up to U+10FFFF that are not surrogates. Example: U+00E9 gives
// 0xc0 | 3 = 0xc3 and 0x80 | 0x29 = 0xa9.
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

// -1 marks a byte that is not a hex digit; scan_hex4 tests for it.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

constexpr std::string_view control_character_message =
    "control character (\\u0000-\\u001F) found while parsing a string";

}  // namespace

// Numbers as serde_json reads them (see the header). `magnitude` tracks the decimal exponent of
// the leading digit so that a conversion that is out of range can tell overflow from underflow.
Result<Number> Reader::scan_number() {
  // Called with offset_ on a `-` or a digit, which every caller checks first, so data[i] is
  // readable here. start is kept so that to_double can convert the exact text span.
  const char* data = text_.data();
  const std::size_t size = text_.size();
  const std::size_t start = offset_;
  std::size_t i = offset_;
  const bool negative = data[i] == '-';
  if (negative) ++i;
  // A lone `-` at the end of the text.
  if (i == size) {
    offset_ = i;
    return Unexpected(error_here("EOF while parsing a value"));
  }
  const char first = data[i++];
  std::uint64_t significand = 0;
  bool overflow = false;
  long long magnitude = 0;  // value = 0.ddd * 10^magnitude
  // A leading 0 ends the integer part: "0", "0.5" and "0e1" pass, while "01" fails with a column
  // that counts the second digit.
  if (first == '0') {
    if (i < size && is_digit(data[i])) {
      offset_ = i;
      return Unexpected(error_at_next("invalid number"));
    }
  } else if (first >= '1' && first <= '9') {
    significand = static_cast<std::uint64_t>(first - '0');
    // magnitude counts the integer digits, so value = 0.ddd * 10^magnitude; "123" gives 3.
    magnitude = 1;
    while (i < size && is_digit(data[i])) {
      const auto digit = static_cast<std::uint64_t>(data[i] - '0');
      if (!overflow) {
        // Tests whether significand * 10 + digit would exceed UINT64_MAX without computing it.
        // Once overflow is set, later digits stay out of significand while magnitude still counts
        // them, and the number becomes floating; 18446744073709551616, one more than UINT64_MAX,
        // is an example.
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
    // Neither a digit nor the end, as in "-a" or "-.5". The bad byte was consumed above, so
    // error_here counts it.
    return Unexpected(error_here("invalid number"));
  }

  bool is_float = overflow;
  if (i < size && data[i] == '.') {
    is_float = true;
    ++i;
    const std::size_t digits_start = i;
    // Leading fraction zeros lower magnitude only while no significant digit has been seen:
    // "0.001" gives magnitude -2, that is 0.1 * 10^-2.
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
    // At least one digit must follow the point: "1." at the end gives EOF, and "1.e5" gives an
    // invalid number.
    if (i == digits_start) {
      offset_ = i;
      return Unexpected(error_at_next(i == size ? "EOF while parsing a value" : "invalid number"));
    }
  }
  if (i < size && (data[i] == 'e' || data[i] == 'E')) {
    is_float = true;
    ++i;
    bool exponent_negative = false;
    // An optional sign, then at least one digit is required.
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
      // The exponent stops growing at one billion, far beyond any double exponent. It therefore
      // cannot overflow long long, and the magnitude still marks the number as out of range or as
      // zero.
      if (exponent < 1'000'000'000) exponent = exponent * 10 + (data[i] - '0');
      ++i;
    }
    // Example: "123.4e2" has magnitude 3 from its integer digits, plus 2, giving 5: 0.1234 * 10^5
    // = 12340.
    magnitude += exponent_negative ? -exponent : exponent;
  }
  // offset_ moves only now, after the whole grammar has been accepted.
  offset_ = i;

  Number number;
  if (!is_float) {
    if (!negative) {
      // Non-negative integers up to INT64_MAX become Kind::integer. Larger ones up to UINT64_MAX
      // become Kind::unsigned_integer, which read_i64 and read_u32 treat as out of range.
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
    // Magnitudes 1 to 2^63 fit int64_t. 2^63 is set to INT64_MIN directly because 2^63 has no
    // int64_t value to negate.
    if (significand != 0 && significand <= int64_min_magnitude) {
      number.kind = Kind::integer;
      number.integer =
          significand == int64_min_magnitude ? INT64_MIN : -static_cast<std::int64_t>(significand);
      return number;
    }
    // -0 and integers below -2^63 are floating, as in serde_json.
    number.kind = Kind::floating;
    // Here significand is either 0, giving -0.0, or between 2^63 + 1 and UINT64_MAX, as in
    // -9223372036854775809; integers that overflowed the significand went to to_double instead.
    number.floating = -static_cast<double>(significand);
    return number;
  }
  // Every floating number is converted from its text, sign included, so the rounding is the
  // parser's and does not depend on the significand gathered above.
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
  // from_chars accepts the leading minus, and it must consume exactly the span that scan_number
  // accepted.
  const auto [end, error] = std::from_chars(first, last, value);
  if (error == std::errc::result_out_of_range) {
    // result_out_of_range does not say in which direction. A positive magnitude means the number
    // is too large ("1E400" has magnitude 401); otherwise it is too small and becomes a zero of
    // the same sign ("-1e-400" gives -0.0).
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
  // Numbers shorter than 64 bytes are copied to the stack; the strict less-than leaves room for
  // the terminator. Longer numbers go through a std::string.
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
  // Created once, on first use, and reused by every later call.
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const double value = strtod_l(terminated, nullptr, c_locale);
#endif
  // strtod gives an infinity on overflow; an underflowing number comes back as zero or a subnormal
  // and is accepted.
  if (std::isinf(value)) return Unexpected(error_here("number out of range"));
  return value;
#endif
}

// ---- strings --------------------------------------------------------------------------------

Result<std::uint32_t> Reader::scan_hex4() {
  // When fewer than four bytes are left, the reader moves to the end so that the EOF error counts
  // all of them.
  if (text_.size() - offset_ < 4) {
    offset_ = text_.size();
    return Unexpected(error_here("EOF while parsing a string"));
  }
  std::uint32_t value = 0;
  bool valid = true;
  for (int i = 0; i < 4; ++i) {
    // All four bytes are consumed before validity is judged, so an invalid escape is reported
    // after the fourth byte; digit & 15 keeps the shift defined when hex_value answered -1.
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
  // On entry, offset_ is just past the backslash.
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
      // A trailing surrogate with no leading one before it is refused.
      if (code_point >= 0xdc00 && code_point <= 0xdfff) {
        return Unexpected(error_here("lone leading surrogate in hex escape"));
      }
      if (code_point >= 0xd800 && code_point <= 0xdbff) {
        // A leading surrogate must be followed by \u and a trailing one.
        for (const char expected : {'\\', 'u'}) {
          if (offset_ == text_.size()) return Unexpected(error_here("EOF while parsing a string"));
          // The byte is consumed before the test, so the error counts it.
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
  // start marks the beginning of the run of bytes not yet copied to scratch_, and i moves ahead of
  // it. copied records whether scratch_ already holds this string's earlier runs.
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
      // An ASCII byte outside plain_byte is `"`, `\` or a control character; all three leave the
      // fast loop and are handled below.
      if (byte < 0x80) break;
      const std::size_t length =
          utf8_sequence_length(reinterpret_cast<const unsigned char*>(data + i), size - i);
      if (length == 0) {
        // The offending lead byte counts as read in the reported column.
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
        // Without escapes the answer is a view into the text and scratch_ is untouched. With
        // escapes, the last run is appended and the view covers scratch_.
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
          // scratch_ is cleared only at this string's first escape, so a string without escapes
          // leaves the previous decoded text in place.
          scratch_.clear();
          copied = true;
        }
        scratch_.append(data + start, i - start);
      }
      offset_ = i + 1;
      // When keep is false nothing is decoded, and the answer is then only the final run, which
      // skip_value ignores.
      if (auto escaped = scan_escape(keep ? &scratch_ : nullptr); !escaped) {
        return Unexpected(std::move(escaped.error()));
      }
      // Scanning resumes after the escape, with a new run.
      start = i = offset_;
      continue;
    }
    // A byte below 0x20 inside a string; it counts as read in the reported column.
    offset_ = i + 1;
    return Unexpected(error_here(control_character_message));
  }
}

// scan_string is defined only in this file, yet json_reader.cpp calls both forms, so both are
// instantiated explicitly here for the linker.
template Result<std::string_view> Reader::scan_string<true>();
template Result<std::string_view> Reader::scan_string<false>();

}  // namespace tervalo::json

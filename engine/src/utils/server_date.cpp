/*
 * Converts dates between the server's compact text and other forms. parseDateParts keeps only
 * digits and "T" and reads fixed-width pieces into DateParts; parseTARNELDate writes those parts
 * as a JSON object, and formatTARNELDate writes parts back in the compact form, both through
 * append_padded. parseDate inserts ISO separators by byte position. dateSortKey reads an ISO
 * date-time through first_numbers and days_since_epoch into milliseconds. The functions keep no
 * shared state.
 */
#include "utils/server_date.hpp"

#include <charconv>
#include <iterator>
#include <optional>

#include "utils/number_text.hpp"

namespace tervalo::engine {

namespace {

// Reads digits[begin, end) into Number, or nullopt when the piece is empty, does not fit Number,
// or is not wholly digits. Callers only pass the digits-and-"T" text, so a piece holding the "T"
// is what fails here, and the field it was meant for keeps its default.
template <typename Number>
std::optional<Number> read_piece(std::string_view digits, std::size_t begin, std::size_t end) {
  Number value{};
  const std::string_view piece = digits.substr(begin, end - begin);
  const auto [stop, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
  if (error != std::errc{} || stop != piece.data() + piece.size()) return std::nullopt;
  return value;
}

// Writes value in decimal, left-padded with zeros to width characters. A minus sign goes first and
// counts toward the width, so -5 at width 4 gives "-005"; width 0 writes the bare number. The
// 16-byte buffer holds any 32-bit value with its sign, which covers every type passed in.
template <typename Number>
void append_padded(std::string& out, Number value, std::size_t width) {
  char buffer[16];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
  std::string_view text(buffer, static_cast<std::size_t>(end - buffer));
  if (!text.empty() && text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
    if (width > 0) --width;
  }
  if (text.size() < width) out.append(width - text.size(), '0');
  out += text;
}

bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Days since 1970-01-01 of a proleptic Gregorian date, counting every leap day (H. Hinnant's
// days_from_civil). Month and day are not validated: day 40 runs on into the next month.
std::optional<std::int64_t> days_since_epoch(std::int64_t year, std::int64_t month,
                                             std::int64_t day) {
  // Beyond this range the arithmetic below could overflow; no real date gets near it.
  constexpr std::int64_t limit = std::int64_t{1} << 40;
  if (year > limit || year < -limit || day > limit || day < -limit) return std::nullopt;
  // A month outside 1..12 is read as January instead of failing: month 13, day 5 of 2026 gives the
  // day of 2026-01-05.
  if (month < 1 || month > 12) month = 1;
  // Years are counted from March so that the leap day falls at the end of a year; January and
  // February belong to the year before.
  const std::int64_t shifted_year = month <= 2 ? year - 1 : year;
  // Floor division for negative years: shifted year -1 gives era -1, not 0.
  const std::int64_t era = (shifted_year >= 0 ? shifted_year : shifted_year - 399) / 400;
  const std::int64_t year_of_era = shifted_year - era * 400;
  // Day within the March-based year: March gives (153*0+2)/5 = 0 and April gives (153*1+2)/5 = 31,
  // after March's days.
  const std::int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  // An era has 146097 days, and 719468 is 1970-01-01 counted from 0000-03-01. For 1970-01-01: era
  // 4, year_of_era 369, day_of_year 306, day_of_era 135080, and 4*146097 + 135080 - 719468 = 0.
  return era * 146097 + day_of_era - 719468;
}

// The first three numbers among the pieces of text between separators, pieces that are no
// number passed over; the sort key reads no more. It runs once per message of a mailbox, so
// it keeps the pieces as views and the numbers in place.
struct FirstNumbers {
  // Only the first count places are filled.
  std::int64_t values[3] = {};
  std::size_t count = 0;

  // Zero where there were fewer numbers.
  std::int64_t operator[](std::size_t i) const { return i < count ? values[i] : 0; }
};

// Plain digits, all that a real date holds, read directly; anything else as parse_int64 reads it.
std::optional<std::int64_t> read_number(std::string_view piece) {
  // Eighteen digits stay below 10^18, under the int64 maximum of about 9.2*10^18, so the loop
  // cannot overflow. Longer pieces, empty ones and pieces with a sign go to parse_int64, which
  // checks them.
  constexpr std::size_t safe_digits = 18;  // never beyond the 64-bit range
  if (piece.empty() || piece.size() > safe_digits) return parse_int64(piece);
  std::int64_t value = 0;
  for (char c : piece) {
    if (c < '0' || c > '9') return parse_int64(piece);
    value = value * 10 + (c - '0');
  }
  return value;
}

// Splits text at each separator and counts a piece only when it reads as a number, stopping after
// three numbers or at the last piece. With "-", "2026-01-18" gives 2026, 1, 18. cut_at_dot drops a
// fraction, so "47.123" gives 47.
FirstNumbers first_numbers(std::string_view text, char separator, bool cut_at_dot) {
  FirstNumbers numbers;
  for (std::size_t start = 0; numbers.count < std::size(numbers.values);) {
    const std::size_t end = text.find(separator, start);
    std::string_view piece =
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    // With no dot, find gives npos and the piece stays whole.
    if (cut_at_dot) piece = piece.substr(0, piece.find('.'));
    if (const auto number = read_number(piece)) numbers.values[numbers.count++] = *number;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return numbers;
}

}  // namespace

// Keeps only digits and "T", so "2026-01-18T20:15:47Z" becomes "20260118T201547" and each field is
// read at a fixed position. A piece that does not read leaves its default.
DateParts parseDateParts(std::string_view text) {
  DateParts parts;
  if (text.empty()) return parts;
  std::string d;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == 'T') d += c;
  }
  const std::size_t n = d.size();
  // Reads each piece into the field's own type and writes the field only on success.
  const auto take = [&](auto& field, std::size_t begin, std::size_t end) {
    using Number = std::remove_reference_t<decltype(field)>;
    if (const auto value = read_piece<Number>(d, begin, end)) field = *value;
  };
  if (n >= 4) take(parts.year, 0, 4);
  if (n >= 6) take(parts.month, 4, 6);
  if (n >= 8) take(parts.day, 6, 8);
  // With a "T", the time is read from index 9, just past where the server form puts it; without
  // one, a 14-digit text is taken as date and time joined. A date alone such as "20260118" keeps
  // 00:00:00.
  if (d.find('T') != std::string::npos && n >= 15) {
    take(parts.hour, 9, 11), take(parts.min, 11, 13), take(parts.sec, 13, 15);
  } else if (n >= 14) {
    take(parts.hour, 8, 10), take(parts.min, 10, 12), take(parts.sec, 12, 14);
  }
  return parts;
}

// The numbers are written unpadded, so January gives "month":1. All six keys always appear, and an
// empty text gives 2000, 1, 1, 0, 0, 0.
std::string parseTARNELDate(std::string_view date_str) {
  const DateParts p = parseDateParts(date_str);
  std::string out = "{\"year\":";
  append_padded(out, p.year, 0);
  out += ",\"month\":";
  append_padded(out, p.month, 0);
  out += ",\"day\":";
  append_padded(out, p.day, 0);
  out += ",\"hour\":";
  append_padded(out, p.hour, 0);
  out += ",\"min\":";
  append_padded(out, p.min, 0);
  out += ",\"sec\":";
  append_padded(out, p.sec, 0);
  out += '}';
  return out;
}

// 2026, 1, 18, 20, 15, 47 gives "20260118T201547". The widths are minimums, not limits.
std::string formatTARNELDate(std::int32_t year, std::uint32_t month, std::uint32_t day,
                             std::uint32_t hour, std::uint32_t min, std::uint32_t sec) {
  std::string out;
  append_padded(out, year, 4);
  append_padded(out, month, 2);
  append_padded(out, day, 2);
  out += 'T';
  append_padded(out, hour, 2);
  append_padded(out, min, 2);
  append_padded(out, sec, 2);
  return out;
}

// Only a text of at least 15 bytes with a "T" and no "-" is taken as the server form; a text with
// any "-" comes back whole. The pieces are cut by byte position, so "20260118T201547Z" gives
// "2026-01-18T20:15:47" and everything after byte 15 is dropped.
std::string parseDate(std::string_view s) {
  if (s.size() < 15 || s.find('T') == std::string_view::npos ||
      s.find('-') != std::string_view::npos) {
    return std::string(s);
  }
  // Cutting inside a multi-byte character would produce broken text; such input stays as it is.
  for (std::size_t cut : {0, 4, 6, 8, 9, 11, 13, 15}) {
    if (cut < s.size() && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80)
      return std::string(s);
  }
  std::string out;
  // 19 is the length of "YYYY-MM-DDTHH:MM:SS".
  out.reserve(19);
  out.append(s.substr(0, 4)).append("-").append(s.substr(4, 2)).append("-").append(s.substr(6, 2));
  out.append("T")
      .append(s.substr(9, 2))
      .append(":")
      .append(s.substr(11, 2))
      .append(":")
      .append(s.substr(13, 2));
  return out;
}

// The date numbers come from before the first "T", split at "-"; the time numbers come from
// between the first and a second "T", split at ":". The server form has only one number before its
// "T", so it gives 0.
double dateSortKey(std::string_view text) {
  text = trim(text);
  if (text.empty()) return 0;
  const std::size_t first_t = text.find('T');
  const FirstNumbers date = first_numbers(text.substr(0, first_t), '-', false);
  if (date.count < 3) return 0;
  // A date alone sorts as midnight.
  std::string_view time("00:00:00");
  if (first_t != std::string_view::npos) {
    const std::size_t second_t = text.find('T', first_t + 1);
    time = text.substr(first_t + 1, second_t == std::string_view::npos ? std::string_view::npos
                                                                       : second_t - first_t - 1);
  }
  while (!time.empty() && time.back() == 'Z') time.remove_suffix(1);
  // Stripping the Z lets "47Z" read as 47 instead of being skipped; the dot cut drops a fraction
  // of a second.
  const FirstNumbers clock = first_numbers(time, ':', true);

  const auto days = days_since_epoch(date[0], date[1], date[2]);
  if (!days) return 0;
  std::int64_t seconds = 0;
  std::int64_t key = 0;
  // Each step is checked, and any overflow gives 0 like an unreadable text; key is only scratch
  // until the last step. "2026-01-18T20:15:47" gives 20471 days, 1768694400 s, plus 72000, 900 and
  // 47 s, then 1768767347000 ms.
  const bool overflow = __builtin_mul_overflow(*days, 86400, &seconds) ||
                        __builtin_mul_overflow(clock[0], 3600, &key) ||
                        __builtin_add_overflow(seconds, key, &seconds) ||
                        __builtin_mul_overflow(clock[1], 60, &key) ||
                        __builtin_add_overflow(seconds, key, &seconds) ||
                        __builtin_add_overflow(seconds, clock[2], &seconds) ||
                        __builtin_mul_overflow(seconds, 1000, &key);
  // A double holds integers exactly up to 2^53, far more milliseconds than any real date needs.
  return overflow ? 0 : static_cast<double>(key);
}

}  // namespace tervalo::engine

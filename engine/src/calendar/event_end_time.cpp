/*
 * Adds a duration in seconds to a start time. It checks that the parsed start is a real calendar
 * date and time and turns it into seconds since 1970-01-01. It then adds the duration with an
 * overflow check, splits the sum into days and time of day, and rebuilds the date with the
 * day-count conversions.
 */
#include "calendar/event_end_time.hpp"

#include <cstdint>
#include <limits>

#include "utils/number_text.hpp"
#include "utils/server_date.hpp"

namespace tervalo::engine::calendar {

namespace {

constexpr std::int64_t seconds_per_day = 86400;

bool is_leap_year(std::int64_t year) {
  // Leap years are every fourth year, except century years not divisible by 400: 1900 is not a
  // leap year, 2000 is.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::uint32_t days_in_month(std::int64_t year, std::uint32_t month) {
  constexpr std::uint32_t lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // February gets 29 days in leap years. The month must already lie in 1 to 12; is_real_date_time
  // checks that before it calls this.
  return month == 2 && is_leap_year(year) ? 29 : lengths[month - 1];
}

bool is_real_date_time(const DateParts& parts) {
  return parts.month >= 1 && parts.month <= 12 && parts.day >= 1 &&
         parts.day <= days_in_month(parts.year, parts.month) && parts.hour < 24 && parts.min < 60 &&
         parts.sec < 60;
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back; valid for every year.
std::int64_t days_from_civil(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Counting years from March puts the leap day at the end of a year. 719468 is the number of days
  // from 0000-03-01 to 1970-01-01, so 1970-01-01 gives era 4 and day_of_era 135080, and 4 * 146097
  // + 135080 - 719468 = 0.
  year -= month <= 2 ? 1 : 0;
  // Subtracting 399 makes the division round down for negative years, so each era is a whole
  // 400-year block of 146097 days.
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

DateParts civil_from_days(std::int64_t days) {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  // shifted_month counts from March as 0 to 11. Values 10 and 11 are January and February of the
  // following year, hence the extra 1 added to the year.
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const std::int64_t month = shifted_month < 10 ? shifted_month + 3 : shifted_month - 9;
  DateParts parts;
  parts.year = static_cast<std::int32_t>(year_of_era + era * 400 + (month <= 2 ? 1 : 0));
  parts.month = static_cast<std::uint32_t>(month);
  parts.day = static_cast<std::uint32_t>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  return parts;
}

}  // namespace

std::optional<std::string> end_after_duration(std::string_view start, std::string_view seconds) {
  const auto length = parse_int64(seconds);
  const DateParts begin = parseDateParts(start);
  if (!length || !is_real_date_time(begin)) return std::nullopt;
  const std::int64_t start_seconds =
      days_from_civil(begin.year, begin.month, begin.day) * seconds_per_day + begin.hour * 3600 +
      begin.min * 60 + begin.sec;
  std::int64_t end_seconds = 0;
  // __builtin_add_overflow reports an overflow instead of wrapping when the length pushes the sum
  // past the int64 range.
  if (__builtin_add_overflow(start_seconds, *length, &end_seconds)) return std::nullopt;
  // Floor division, so times before 1970 carry the right way.
  std::int64_t days = end_seconds / seconds_per_day;
  std::int64_t time_of_day = end_seconds % seconds_per_day;
  // C++ division rounds toward zero. For end_seconds = -1 it gives days 0 and time -1, which are
  // corrected here to day -1 and time 86399, that is 1969-12-31 23:59:59.
  if (time_of_day < 0) {
    time_of_day += seconds_per_day;
    --days;
  }
  // Far beyond any calendar the year no longer fits the server date text.
  constexpr std::int64_t max_days = 784'000'000'000;
  // 784e9 days is about 2.146 billion years, just below the int32 limit that civil_from_days casts
  // the year to.
  if (days > max_days || days < -max_days) return std::nullopt;
  const DateParts end = civil_from_days(days);
  // Hours, minutes and seconds come from time_of_day, which now lies between 0 and 86399.
  return formatTARNELDate(end.year, end.month, end.day,
                          static_cast<std::uint32_t>(time_of_day / 3600),
                          static_cast<std::uint32_t>(time_of_day / 60 % 60),
                          static_cast<std::uint32_t>(time_of_day % 60));
}

}  // namespace tervalo::engine::calendar

#pragma once
// The server's date text: YYYYMMDDTHHMMSS, or the 8-digit date alone for all-day values.
// Dates are wall-clock times as written; nothing here converts time zones.
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo::engine {

struct DateParts {
  std::int32_t year = 2000;
  std::uint32_t month = 1;
  std::uint32_t day = 1;
  std::uint32_t hour = 0;
  std::uint32_t min = 0;
  std::uint32_t sec = 0;
};

// Reads the server form, the date alone, a trailing Z, or ISO 8601 with separators (which
// are dropped with any fraction and zone). Unreadable pieces keep their defaults.
DateParts parseDateParts(std::string_view text);

// parseDateParts as the JSON object {"year","month","day","hour","min","sec"}.
std::string parseTARNELDate(std::string_view date_str);

std::string formatTARNELDate(std::int32_t year, std::uint32_t month, std::uint32_t day,
                             std::uint32_t hour, std::uint32_t min, std::uint32_t sec);

// A server date text as ISO "YYYY-MM-DDTHH:MM:SS"; any other text unchanged.
std::string parseDate(std::string_view s);

// Milliseconds since 1970 of an ISO date-time ("2026-01-18T20:15:47Z", "2026-01-18") read
// as UTC, for ordering only; 0 for a text it cannot read, the server form included.
double dateSortKey(std::string_view text);

}  // namespace tervalo::engine

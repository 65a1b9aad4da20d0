/*
 * dateSortKey turns an ISO-style date text into Unix milliseconds for sorting, and the tests pin
 * exact keys and their order. For example, "2026-01-18" gives 1768694400000, and
 * "2026-01-18T20:15:47Z" adds 72947 s (20 h 15 min 47 s) to reach 1768767347000. Fractions of a
 * second are dropped, surrounding spaces and a doubled "Z" are accepted, and any unreadable text
 * gives 0, the same key as the epoch itself.
 */
#include "utils/server_date.hpp"

#include <gtest/gtest.h>

namespace tervalo::engine {
namespace {

// One text and the exact key it must give.
struct SortKeyCase {
  const char* text;
  double key;
};

class DateSortKey : public testing::TestWithParam<SortKeyCase> {};

TEST_P(DateSortKey, IsTheUnixTimeInMillisecondsOfTheWallClockTime) {
  EXPECT_EQ(dateSortKey(GetParam().text), GetParam().key) << GetParam().text;
}

// 2000-03-01 and 2100-03-01 check the century rule: 2000 is a leap year and 2100 is not.
// "2026-01-18T20" gives the date's key plus 72000000 ms, 20 hours.
INSTANTIATE_TEST_SUITE_P(Dates, DateSortKey,
                         testing::Values(SortKeyCase{"1970-01-01T00:00:00", 0},
                                         SortKeyCase{"2026-01-18T20:15:47Z", 1768767347000},
                                         SortKeyCase{"2026-01-18T20:15:47.999", 1768767347000},
                                         SortKeyCase{"2026-01-18", 1768694400000},
                                         SortKeyCase{"  2026-01-18T00:00:00ZZ ", 1768694400000},
                                         // Leap years count their own 29 February from 1 March on.
                                         SortKeyCase{"2024-03-01T00:00:00", 1709251200000},
                                         SortKeyCase{"2024-12-31T23:59:59", 1735689599000},
                                         SortKeyCase{"2000-03-01", 951868800000},
                                         SortKeyCase{"2100-03-01", 4107542400000},
                                         SortKeyCase{"1969-12-31T23:59:59", -1000},
                                         SortKeyCase{"2026-01-18T20", 1768766400000},
                                         // Unreadable texts, the server form among them.
                                         SortKeyCase{"20260118T201547", 0}, SortKeyCase{"   ", 0},
                                         SortKeyCase{"", 0}, SortKeyCase{"2026-01", 0},
                                         SortKeyCase{"99999999999999999-01-01", 0}));

TEST(DateSortKeyOrder, TheLastHourOfTwentyNinthFebruarySortsBeforeFirstMarch) {
  EXPECT_LT(dateSortKey("2024-02-29T23:00:00"), dateSortKey("2024-03-01T00:00:00"));
  // Across the leap day, the keys must differ by exactly one hour, 3600000 ms.
  EXPECT_EQ(dateSortKey("2024-03-01T00:00:00") - dateSortKey("2024-02-29T23:00:00"), 3600000);
}

TEST(DateSortKeyOrder, FollowsTheCalendarAcrossYearsAndMonths) {
  const char* ordered[] = {"1999-12-31T23:59:59", "2000-02-29T12:00:00", "2000-03-01T00:00:00",
                           "2023-12-31T23:59:59", "2024-01-01",          "2024-02-28T10:00:00",
                           "2024-02-29",          "2024-03-01T00:00:01", "2024-12-31T23:59:59",
                           "2025-01-01T00:00:00"};
  // Each text must sort strictly before the next, across year ends, leap days and texts with and
  // without a time.
  for (std::size_t i = 1; i < std::size(ordered); ++i) {
    EXPECT_LT(dateSortKey(ordered[i - 1]), dateSortKey(ordered[i]))
        << ordered[i - 1] << " < " << ordered[i];
  }
}

}  // namespace
}  // namespace tervalo::engine

/*
 * Checks the native host functions: random_unit stays in [0, 1) and spreads across it, now_ms
 * follows the system clock in milliseconds, and replace_host_functions swaps the whole set and
 * hands back the old one for restoring.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "utils/host.hpp"

namespace tervalo::engine::host {
namespace {

TEST(NativeHost, DrawsRandomNumbersInTheUnitInterval) {
  double low = 1;
  double high = 0;
  for (int i = 0; i < 1000; ++i) {
    const double value = random_unit();
    ASSERT_GE(value, 0.0);
    ASSERT_LT(value, 1.0);
    low = std::min(low, value);
    high = std::max(high, value);
  }
  // With 1000 draws, both ends of the interval should be reached, so a generator stuck in a narrow
  // band fails.
  EXPECT_LT(low, 0.1);
  EXPECT_GT(high, 0.9);
}

TEST(NativeHost, ReadsTheSystemClockInMilliseconds) {
  using namespace std::chrono;
  const double system = static_cast<double>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  // A 5-second tolerance, since only agreement with the system clock's unit and epoch is checked.
  EXPECT_NEAR(now_ms(), system, 5000);
}

TEST(NativeHost, TestsCanReplaceTheHostFunctions) {
  std::string lines;
  // Fields in order: console error sink, clock, random generator, and a fourth line sink that is
  // discarded here.
  HostFunctions previous = replace_host_functions({
      [&](std::string_view line) { lines.append(line).append("|"); },
      [] { return 1.5e12; },
      [] { return 0.25; },
      [](std::string_view) {},
  });
  console_error("first");
  console_error("second");
  EXPECT_EQ(lines, "first|second|");
  EXPECT_EQ(now_ms(), 1.5e12);
  EXPECT_EQ(random_unit(), 0.25);
  // The previous set must be put back, or later tests would see the fixed clock.
  replace_host_functions(std::move(previous));
  EXPECT_NE(now_ms(), 1.5e12);
}

}  // namespace
}  // namespace tervalo::engine::host

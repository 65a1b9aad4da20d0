/*
 * Median of timing samples, and the load averages read from /proc/loadavg.
 */
#include "bench_stats.hpp"

#include <algorithm>
#include <fstream>

namespace tervalo::bench {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  // An odd count takes the middle value and an even count averages the two middle ones; {1,2,3,4}
  // gives 2.5.
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

std::string load_average() {
  std::ifstream in("/proc/loadavg");
  std::string one, five, fifteen;
  in >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

}  // namespace tervalo::bench

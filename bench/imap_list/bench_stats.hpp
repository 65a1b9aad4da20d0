#pragma once
// Small figures the IMAP benchmarks print beside their timings.
#include <string>
#include <vector>

namespace tervalo::bench {

double median(std::vector<double> values);

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
std::string load_average();

}  // namespace tervalo::bench

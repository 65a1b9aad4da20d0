/*
 * Native host functions: each public function forwards to a replaceable set held in one static,
 * which by default discards console lines and uses the system clock, getrandom and abort.
 */
#include <sys/random.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <utility>

#include "utils/host.hpp"

namespace tervalo::engine::host {

namespace {

double system_now_ms() {
  using namespace std::chrono;
  return static_cast<double>(
      duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
}

double system_random_unit() {
  std::uint64_t bits = 0;
  if (getrandom(&bits, sizeof bits, 0) != static_cast<ssize_t>(sizeof bits)) std::abort();
  // The top 53 bits divided by 2^53 give a double in [0, 1); all ones gives 1 − 2^-53.
  return static_cast<double>(bits >> 11) / 9007199254740992.0;
}

HostFunctions& current() {
  static HostFunctions functions{
      [](std::string_view) {},
      system_now_ms,
      system_random_unit,
      [](std::string_view) { std::abort(); },
  };
  return functions;
}

}  // namespace

void console_error(std::string_view line) {
  current().console_error(line);
}

double now_ms() {
  return current().now_ms();
}

double random_unit() {
  return current().random_unit();
}

void raise(std::string_view message) {
  current().raise(message);
  // Ends here even if a replacement raise returns.
  std::abort();
}

HostFunctions replace_host_functions(HostFunctions functions) {
  return std::exchange(current(), std::move(functions));
}

}  // namespace tervalo::engine::host

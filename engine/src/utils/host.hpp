#pragma once
// The four functions the engine takes from its host. In the page they are imports that the
// module glue provides; natively (tests, benchmarks) they can be replaced.
#include <functional>
#include <string_view>

namespace tervalo::engine::host {

// One line on the console's error output.
void console_error(std::string_view line);

// The current time in milliseconds since 1970.
double now_ms();

// A random number in [0, 1) from a cryptographically strong generator.
double random_unit();

// Ends the current call with an error carrying the message (internal misuse checks only;
// no input reaches it).
[[noreturn]] void raise(std::string_view message);

#ifndef __wasm__
struct HostFunctions {
  std::function<void(std::string_view)> console_error;
  std::function<double()> now_ms;
  std::function<double()> random_unit;
  std::function<void(std::string_view)> raise;
};

// Replaces the host functions of native builds and answers the previous ones. The defaults
// discard console lines, read the system clock and getrandom, and abort on raise.
HostFunctions replace_host_functions(HostFunctions functions);
#endif

}  // namespace tervalo::engine::host

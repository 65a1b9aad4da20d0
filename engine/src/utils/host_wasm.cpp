#include <cstddef>

#include "utils/host.hpp"

#define TERVALO_HOST_IMPORT(name) \
  __attribute__((import_module("./tervalo_engine_bg.js"), import_name(name)))

extern "C" {
TERVALO_HOST_IMPORT("tervalo_console_error")
void tervalo_console_error(const char* ptr, std::size_t len);
TERVALO_HOST_IMPORT("tervalo_now_ms") double tervalo_now_ms();
TERVALO_HOST_IMPORT("tervalo_random") double tervalo_random();
TERVALO_HOST_IMPORT("tervalo_raise") void tervalo_raise(const char* ptr, std::size_t len);
}

namespace tervalo::engine::host {

void console_error(std::string_view line) {
  tervalo_console_error(line.data(), line.size());
}

double now_ms() {
  return tervalo_now_ms();
}

double random_unit() {
  return tervalo_random();
}

void raise(std::string_view message) {
  tervalo_raise(message.data(), message.size());
  // The import throws; should a host return instead, the call must still end here.
  __builtin_trap();
}

namespace {

// The import list is the module's contract with its glue and does not depend on which
// operations a build contains. Taking every import's address once at start-up keeps all four
// bound; without it the linker drops those no built operation calls yet.
__attribute__((constructor)) void bind_all_imports() {
  using AnyFunction = void (*)();
  [[maybe_unused]] static volatile AnyFunction bound;
  bound = reinterpret_cast<AnyFunction>(&tervalo_console_error);
  bound = reinterpret_cast<AnyFunction>(&tervalo_now_ms);
  bound = reinterpret_cast<AnyFunction>(&tervalo_random);
  bound = reinterpret_cast<AnyFunction>(&tervalo_raise);
}

}  // namespace

}  // namespace tervalo::engine::host

// libc++ reports broken internal assertions through this hook; by default it would print to
// stderr, which is not available in the module. Route it through the host's raise instead.
_LIBCPP_BEGIN_NAMESPACE_STD
[[noreturn]] void __libcpp_verbose_abort(char const* format, ...) {
  tervalo::engine::host::raise(format);
}
_LIBCPP_END_NAMESPACE_STD

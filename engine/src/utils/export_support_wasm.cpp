#include "utils/export_support.hpp"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "utils/host.hpp"
#include "utils/utf8.hpp"

namespace tervalo::engine {

namespace {

// malloc already aligns to 16 bytes; only wider requests need aligned_alloc.
constexpr std::size_t malloc_alignment = 16;

void check_alignment(std::size_t alignment) {
  if (alignment == 0 || (alignment & (alignment - 1)) != 0) {
    host::raise("engine: alignment must be a power of two");
  }
}

void* allocate_or_raise(std::size_t size, std::size_t alignment) {
  check_alignment(alignment);
  // A zero-byte request still gets a distinct pointer, so the glue can release it like any other.
  const std::size_t bytes = size == 0 ? 1 : size;
  void* ptr = alignment <= malloc_alignment
                  ? std::malloc(bytes)
                  : std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
  if (ptr == nullptr) host::raise("engine: out of memory");
  return ptr;
}

// The allocator grows a block in place only when the free space after it is already large
// enough; otherwise it copies into a new block while the old one is still held. The glue grows
// a text argument to three bytes per character for a moment, so for a large text that copy
// would be the module's memory peak. Claiming the room once and giving it back leaves it free
// behind a block at the end of the heap, which then grows without the copy.
void claim_room_after(std::size_t extra) {
  // volatile: a malloc whose result is not used could be left out by the compiler.
  void* volatile room = std::malloc(extra);
  std::free(room);
}

// The result the glue is reading: handed over in place, because copying a result of many
// megabytes (an exported mail cache) would hold it twice at the module's memory peak. The glue
// releases each result before the next call, so one slot is enough; should one still be held,
// the next result is copied as before.
std::string& held_result() {
  static std::string held;
  return held;
}
bool result_held = false;

}  // namespace

void release_argument(char* ptr) {
  std::free(ptr);
}

void return_text(ReturnArea* area, std::string result) {
  if (!result_held) {
    held_result() = std::move(result);
    result_held = true;
    area->ptr = held_result().data();
    area->len = held_result().size();
    return;
  }
  char* buffer = static_cast<char*>(allocate_or_raise(result.size(), 1));
  std::memcpy(buffer, result.data(), result.size());
  area->ptr = buffer;
  area->len = result.size();
}

void release_result(char* ptr) {
  if (result_held && ptr == held_result().data()) {
    held_result() = std::string();
    result_held = false;
    return;
  }
  std::free(ptr);
}

}  // namespace tervalo::engine

// The support functions the glue calls (moving the stack pointer is written in wasm
// assembly beside this file because C++ cannot reach the stack pointer).
extern "C" {

__attribute__((export_name("tervalo_allocate"))) void* tervalo_allocate(std::size_t size,
                                                                        std::size_t alignment) {
  return tervalo::engine::allocate_or_raise(size, alignment);
}

__attribute__((export_name("tervalo_reallocate"))) void* tervalo_reallocate(void* ptr,
                                                                            std::size_t old_size,
                                                                            std::size_t new_size,
                                                                            std::size_t alignment) {
  tervalo::engine::check_alignment(alignment);
  if (alignment > tervalo::engine::malloc_alignment) {
    void* moved = tervalo::engine::allocate_or_raise(new_size, alignment);
    std::memcpy(moved, ptr, old_size < new_size ? old_size : new_size);
    std::free(ptr);
    return moved;
  }
  if (new_size > old_size) tervalo::engine::claim_room_after(new_size - old_size);
  void* moved = std::realloc(ptr, new_size == 0 ? 1 : new_size);
  if (moved == nullptr) tervalo::engine::host::raise("engine: out of memory");
  return moved;
}

// The UTF-16 code units of a result text, for a host that makes its strings from units far
// faster than from UTF-8 (Node: decoding megabytes of UTF-8 there is slow, and a loop in
// script slower still). Leaves the units' pointer and count in the area; a null pointer when
// the text is not well-formed UTF-8 or memory ran out, and the host decodes the text itself.
// The host releases the units with tervalo_release.
__attribute__((export_name("tervalo_widen_text"))) void tervalo_widen_text(
    tervalo::engine::ReturnArea* area, const char* ptr, std::size_t len) {
  area->ptr = nullptr;
  area->len = 0;
  if (len > SIZE_MAX / sizeof(char16_t)) return;
  auto* units = static_cast<char16_t*>(std::malloc(len == 0 ? 1 : len * sizeof(char16_t)));
  if (units == nullptr) return;
  const auto count = tervalo::engine::utf8_to_utf16(std::string_view(ptr, len), units);
  if (!count) {
    std::free(units);
    return;
  }
  area->ptr = reinterpret_cast<char*>(units);
  area->len = *count;
}

__attribute__((export_name("tervalo_release"))) void tervalo_release(void* ptr, std::size_t,
                                                                     std::size_t) {
  tervalo::engine::release_result(static_cast<char*>(ptr));
}
}

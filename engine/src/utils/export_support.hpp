#pragma once
// What the generated export shims share: taking over argument buffers and handing the
// result text to the glue.
#include <cstddef>
#include <string>

namespace tervalo::engine {

// Where the glue reads a text result: its pointer and length, little-endian 32-bit words.
struct ReturnArea {
  char* ptr;
  std::size_t len;
};

// Frees an argument buffer the glue allocated with the module's allocate function.
void release_argument(char* ptr);

// Copies the result into a buffer of its exact length, which the glue reads and releases.
void return_text(ReturnArea* area, std::string result);

}  // namespace tervalo::engine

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

// Hands the result to the glue, which reads it and releases it with release_result.
void return_text(ReturnArea* area, std::string result);
// Frees a result buffer (or any other the glue allocated) once the glue has read it.
void release_result(char* ptr);

}  // namespace tervalo::engine

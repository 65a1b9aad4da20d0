/*
 * Lower-cases the reported name and looks for any of three marks as a substring. "Software
 * Rasterizer" therefore matches, while a card name containing "LLVM" does not, because the mark is
 * "llvmpipe".
 */
#include "platform/software_renderer.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace tervalo {

bool is_software_renderer(std::string_view renderer_name) {
  std::string name(renderer_name);
  std::ranges::transform(name, name.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 3> kSoftwareMarks{"llvmpipe", "softpipe", "software"};
  return std::ranges::any_of(kSoftwareMarks, [&name](std::string_view mark) {
    return name.find(mark) != std::string::npos;
  });
}

}  // namespace tervalo

#pragma once
// Telling a software OpenGL renderer from a graphics card by the name the driver reports.
#include <string_view>

namespace tervalo {

// True for the names of Mesa's software rasterizers (llvmpipe, softpipe, the classic "Software
// Rasterizer") and any other renderer that calls itself software; false for a card's name.
bool is_software_renderer(std::string_view renderer_name);

}  // namespace tervalo

#pragma once
#include <string>

namespace tervalo::engine {

// The engine's version text.
std::string engineVersion();

}  // namespace tervalo::engine

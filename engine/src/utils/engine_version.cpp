/*
 * Answers the engine's version as fixed text, built anew on each call.
 */
#include "utils/engine_version.hpp"

namespace tervalo::engine {

std::string engineVersion() {
  return "0.9.1";
}

}  // namespace tervalo::engine

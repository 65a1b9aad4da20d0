#include "platform/folders.hpp"

#include <cstdlib>

namespace tervalo {

std::filesystem::path local_app_data_dir() {
  // The base-directory rules ignore a relative XDG_DATA_HOME.
  if (const char* data_home = std::getenv("XDG_DATA_HOME");
      data_home != nullptr && data_home[0] == '/') {
    return data_home;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] != '\0') {
    return std::filesystem::path(home) / ".local" / "share";
  }
  return ".";
}

}  // namespace tervalo

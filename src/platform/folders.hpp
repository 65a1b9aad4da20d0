#pragma once
// The per-user data folder that stands in for Windows' LocalAppData.
#include <filesystem>

namespace tervalo {

// $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share, else "." (the current
// folder) when neither is known. Taking the path creates nothing.
std::filesystem::path local_app_data_dir();

}  // namespace tervalo

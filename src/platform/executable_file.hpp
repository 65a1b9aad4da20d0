#pragma once
// Whether a file would run as a program if the desktop opened it: desktop entries, scripts,
// Windows programs by their extension, and binaries and scripts by their first bytes.
#include <filesystem>

namespace tervalo {

bool is_program_file(const std::filesystem::path& file);

}  // namespace tervalo

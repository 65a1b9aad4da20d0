#pragma once
// Whether a file would run as a program if the desktop opened it: desktop entries, binaries,
// scripts, Java and Windows programs, decided by the content type that GIO guesses from the
// name and the first bytes, with a list of extensions and of leading bytes as a second net.
#include <filesystem>

namespace tervalo {

bool is_program_file(const std::filesystem::path& file);

}  // namespace tervalo

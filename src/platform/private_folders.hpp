#pragma once
// Folders of this user's own: a private one for short-lived files, and creating folders with a
// chosen mode.
#include <expected>
#include <filesystem>
#include <string>

namespace tervalo {

// A folder of this program's own for short-lived files, that no other user can enter or prepare
// beforehand: $XDG_RUNTIME_DIR/tervalo, or <temp>/tervalo-<uid> without a runtime folder. It is
// created with mode 0700; an existing one must be a real folder owned by this user, and loses
// any access for others that it has.
std::expected<std::filesystem::path, std::string> private_temp_folder();

// Creates the folder and its missing parents, each new one with the given mode; an existing
// folder is fine. Failures answer the operating system's error text.
std::expected<void, std::string> create_folders(const std::filesystem::path& folder, unsigned mode);

}  // namespace tervalo

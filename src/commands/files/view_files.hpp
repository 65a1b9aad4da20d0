#pragma once
// Files saved for viewing and how they are opened: one private ViewFiles folder per user, a file
// named by the final component of the name the page gives, and the system's default program or
// one the user chose.
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tervalo {

// Creates the ViewFiles folder (mode 0700, inside the user's private temp folder) and answers
// the path the named file gets there: the text after the last "/" or "\", without a leading
// drive designator such as "C:". An empty final component, ".", ".." and names holding a NUL
// are refused, so a saved file never lies outside the folder.
std::expected<std::filesystem::path, std::string> view_file_path(std::string_view file_name);

// Writes the bytes as the file's whole content (mode 0600, never executable), replacing an
// earlier file of the same name.
std::expected<void, std::string> write_view_file(const std::filesystem::path& path,
                                                 std::string_view bytes);

struct SavedViewFile {
  std::filesystem::path path;
  std::string path_text;  // for the page: UTF-8, U+FFFD where the path is not
};

// view_file_path, then write_view_file.
std::expected<SavedViewFile, std::string> save_view_file(std::string_view file_name,
                                                         std::string_view bytes);

// No program or "system": the desktop's default program; any other text: that program, started
// with the path as its one argument.
std::expected<void, std::string> open_with_program(const std::filesystem::path& path,
                                                   const std::optional<std::string>& program);

std::string path_text(const std::filesystem::path& path);

}  // namespace tervalo

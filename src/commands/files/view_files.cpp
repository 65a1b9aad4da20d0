/*
 * Saves bytes from the page into a per-user ViewFiles folder inside the private temp folder, then
 * opens them. view_file_path creates the folder and reduces the given name to its final component.
 * write_view_file replaces the file's content, and save_view_file chains the two, returning the
 * path both as a path and as UTF-8 text. open_with_program then hands that path to the system
 * opener or to a named program.
 */
#include "commands/files/view_files.hpp"

#include "platform/file_replacement.hpp"
#include "platform/private_folders.hpp"
#include "platform/program_launcher.hpp"
#include "platform/system_opener.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

bool is_ascii_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string_view final_component(std::string_view file_name) {
  // Both separators count on every platform, so "a\b/c" and "a/b\c" both give "c".
  const std::size_t separator = file_name.find_last_of("/\\");
  if (separator != std::string_view::npos) return file_name.substr(separator + 1);
  // A drive designator is dropped only when no separator was found: "C:notes.txt" gives
  // "notes.txt", while "x/C:y" keeps "C:y".
  if (file_name.size() >= 2 && is_ascii_letter(file_name[0]) && file_name[1] == ':') {
    return file_name.substr(2);
  }
  return file_name;
}

}  // namespace

std::string path_text(const std::filesystem::path& path) {
  return to_valid_utf8(path.native());
}

std::expected<std::filesystem::path, std::string> view_file_path(std::string_view file_name) {
  auto private_folder = private_temp_folder();
  if (!private_folder) return std::unexpected(private_folder.error());
  const std::filesystem::path folder = *private_folder / "ViewFiles";
  if (auto created = create_folders(folder, 0700); !created) {
    return std::unexpected(created.error());
  }
  const std::string_view name = final_component(file_name);
  // The checks run on the final component, so a name ending in a separator, such as "dir/", leaves
  // an empty name and is refused.
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos) {
    return std::unexpected("invalid file name \"" + to_valid_utf8(file_name) + "\"");
  }
  return folder / std::string(name);
}

std::expected<void, std::string> write_view_file(const std::filesystem::path& path,
                                                 std::string_view bytes) {
  return replace_file_content(path, bytes);
}

std::expected<SavedViewFile, std::string> save_view_file(std::string_view file_name,
                                                         std::string_view bytes) {
  auto path = view_file_path(file_name);
  if (!path) return std::unexpected(path.error());
  if (auto written = write_view_file(*path, bytes); !written) {
    return std::unexpected(written.error());
  }
  return SavedViewFile{*path, path_text(*path)};
}

std::expected<void, std::string> open_with_program(const std::filesystem::path& path,
                                                   const std::optional<std::string>& program) {
  // An absent program and the literal text "system" both go to the system opener; any other text,
  // the empty string included, goes to launch_program.
  if (!program || *program == "system") return open_with_system(path.native());
  return launch_program(*program, path);
}

}  // namespace tervalo

#include "platform/executable_file.hpp"

#include <gio/gio.h>

#include <array>
#include <fstream>
#include <string>
#include <string_view>

#include "util/ascii.hpp"

namespace tervalo {
namespace {

// Content types that desktop launchers run, or hand to an interpreter or a runtime, instead of
// showing them. Their subtypes count too: every script type of the MIME database is a kind of
// application/x-executable, and application/x-desktop covers .kdelnk as well as .desktop.
constexpr std::array<const char*, 11> kProgramTypes = {
    "application/x-desktop",     "application/x-executable",
    "application/x-sharedlib",  // ELF programs built position-independent look like libraries
    "application/x-shellscript", "application/x-java-archive",      "application/x-java-jnlp-file",
    "application/x-java",        "application/x-ms-dos-executable", "application/x-msdownload",
    "application/x-msi",         "application/x-ms-shortcut",
};

// The MIME database files JSON under JavaScript (and so under the executables) for its syntax;
// it is data, and opening it shows it. (GIO's own g_content_type_can_be_executable is no help
// here: it says yes to every text file.)
constexpr const char* kDataTypeUnderScripts = "application/json";

// Types decided by name alone where the MIME database has no entry, or a different one.
constexpr std::array<std::string_view, 13> kProgramExtensions = {
    ".desktop",  ".sh",  ".bash", ".zsh", ".ksh", ".csh", ".run",
    ".appimage", ".exe", ".msi",  ".bat", ".cmd", ".jar"};

// ELF binaries, "#!" scripts, Windows executables (run through a compatibility layer).
constexpr std::array<std::string_view, 3> kProgramMagic = {
    "\x7F"
    "ELF",
    "#!", "MZ"};

// As much of the start as the MIME database's content rules look at.
constexpr std::size_t kSniffedBytes = 4096;

std::string first_bytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string start(kSniffedBytes, '\0');
  in.read(start.data(), static_cast<std::streamsize>(start.size()));
  start.resize(static_cast<std::size_t>(in.gcount()));
  return start;
}

bool is_program_type(const std::filesystem::path& file, const std::string& start) {
  gchar* type =
      g_content_type_guess(file.filename().c_str(), reinterpret_cast<const guchar*>(start.data()),
                           start.size(), nullptr);
  bool program = false;
  if (type != nullptr && !g_content_type_is_a(type, kDataTypeUnderScripts)) {
    for (const char* program_type : kProgramTypes) {
      if (g_content_type_is_a(type, program_type)) {
        program = true;
        break;
      }
    }
  }
  g_free(type);
  return program;
}

bool has_program_extension(const std::filesystem::path& file) {
  const std::string extension = ascii_lowercase(file.extension().string());
  for (std::string_view program_extension : kProgramExtensions) {
    if (extension == program_extension) return true;
  }
  return false;
}

bool starts_like_a_program(std::string_view start) {
  for (std::string_view magic : kProgramMagic) {
    if (start.starts_with(magic)) return true;
  }
  return false;
}

}  // namespace

bool is_program_file(const std::filesystem::path& file) {
  const std::string start = first_bytes(file);
  return is_program_type(file, start) || has_program_extension(file) ||
         starts_like_a_program(start);
}

}  // namespace tervalo

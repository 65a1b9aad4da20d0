#include "platform/executable_file.hpp"

#include <array>
#include <fstream>
#include <string_view>

#include "util/ascii.hpp"

namespace tervalo {
namespace {

// Types that desktop launchers run, or hand to an interpreter, instead of showing them.
constexpr std::array<std::string_view, 13> kProgramExtensions = {
    ".desktop",  ".sh",  ".bash", ".zsh", ".ksh", ".csh", ".run",
    ".appimage", ".exe", ".msi",  ".bat", ".cmd", ".jar"};

// ELF binaries, "#!" scripts, Windows executables (run through a compatibility layer).
constexpr std::array<std::string_view, 3> kProgramMagic = {
    "\x7F"
    "ELF",
    "#!", "MZ"};

}  // namespace

bool is_program_file(const std::filesystem::path& file) {
  const std::string extension = ascii_lowercase(file.extension().string());
  for (std::string_view program_extension : kProgramExtensions) {
    if (extension == program_extension) return true;
  }
  std::ifstream in(file, std::ios::binary);
  char start[4] = {};
  in.read(start, sizeof start);
  const std::string_view head(start, static_cast<std::size_t>(in.gcount()));
  for (std::string_view magic : kProgramMagic) {
    if (head.starts_with(magic)) return true;
  }
  return false;
}

}  // namespace tervalo

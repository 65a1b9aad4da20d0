/*
 * Makes a uniquely named folder under the system temporary folder, removes it with everything in
 * it on destruction, and reads files whole.
 */
#include "tests/temp_dir.hpp"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tervalo::testing {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tervalo-test-XXXXXX").string();
  // mkdtemp fills in the XXXXXX in place, so pattern then holds the path it made.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace tervalo::testing

#pragma once
// A fresh folder that holds this process's data and temporary files for one test: the stores,
// logs and programs the test starts keep their files there. TMPDIR is put back when the test
// ends, so the next test makes its own folder where this one found the temporary folder.
#include <filesystem>
#include <optional>
#include <string>

#include "tests/temp_dir.hpp"

namespace tervalo::testing {

class PrivateDataFolder {
 public:
  PrivateDataFolder();
  ~PrivateDataFolder();
  PrivateDataFolder(const PrivateDataFolder&) = delete;
  PrivateDataFolder& operator=(const PrivateDataFolder&) = delete;
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempDir folder_;
  std::optional<std::string> previous_tmpdir_;
};

}  // namespace tervalo::testing

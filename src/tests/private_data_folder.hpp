#pragma once
// A fresh folder that holds this process's data and temporary files for one test: the stores,
// logs and programs the test starts keep their files there (the logs in its folder "tervalo").
// TMPDIR and XDG_RUNTIME_DIR are put back when the test ends, so the next test makes its own
// folder where this one found the temporary folder.
#include <filesystem>

#include "peers/scoped_environment_variable.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo::testing {

class PrivateDataFolder {
 public:
  PrivateDataFolder();
  const std::filesystem::path& path() const { return folder_.path(); }

 private:
  TempDir folder_;
  ScopedEnvironmentVariable tmpdir_{"TMPDIR", folder_.path().string()};
  ScopedEnvironmentVariable runtime_dir_{"XDG_RUNTIME_DIR", folder_.path().string()};
};

}  // namespace tervalo::testing

#include "tests/private_data_folder.hpp"

#include <cstdlib>

namespace tervalo::testing {

PrivateDataFolder::PrivateDataFolder() {
  setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
  if (const char* tmpdir = std::getenv("TMPDIR")) previous_tmpdir_ = tmpdir;
  setenv("TMPDIR", folder_.path().c_str(), 1);
}

PrivateDataFolder::~PrivateDataFolder() {
  if (previous_tmpdir_) {
    setenv("TMPDIR", previous_tmpdir_->c_str(), 1);
  } else {
    unsetenv("TMPDIR");
  }
}

}  // namespace tervalo::testing

/*
 * Also makes the test folder this process's XDG_DATA_HOME, overwriting any value already set.
 */
#include "tests/private_data_folder.hpp"

#include <cstdlib>

namespace tervalo::testing {

PrivateDataFolder::PrivateDataFolder() {
  setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
}

}  // namespace tervalo::testing

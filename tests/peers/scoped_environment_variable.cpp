/*
 * Saves the variable's earlier value, if it had one, before overwriting it with setenv; the
 * destructor writes that value back, or unsets the variable when there was none.
 */
#include "peers/scoped_environment_variable.hpp"

#include <cstdlib>
#include <utility>

namespace tervalo::testing {

ScopedEnvironmentVariable::ScopedEnvironmentVariable(std::string name, const std::string& value)
    : name_(std::move(name)) {
  if (const char* previous = std::getenv(name_.c_str())) previous_ = previous;
  setenv(name_.c_str(), value.c_str(), 1);
}

ScopedEnvironmentVariable::~ScopedEnvironmentVariable() {
  if (previous_) {
    setenv(name_.c_str(), previous_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace tervalo::testing

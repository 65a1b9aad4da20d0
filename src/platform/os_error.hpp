#pragma once
// The text of an operating-system error as the page receives it: the system's message, then
// " (os error N)".
#include <string>

namespace tervalo {

std::string os_error_text(int error_number);

}  // namespace tervalo

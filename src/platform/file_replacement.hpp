#pragma once
// Writing a whole file so that readers see the old content or the new, never a part: the bytes
// go to a temporary name in the same folder, which then replaces the file.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tervalo {

// The file ends up with mode 0600 and the given bytes; a failure leaves an existing file as it
// was and answers the operating system's error text.
std::expected<void, std::string> replace_file_content(const std::filesystem::path& file,
                                                      std::string_view bytes);

}  // namespace tervalo

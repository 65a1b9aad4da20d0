#pragma once
// The content type of an embedded file: recognised from the content's first bytes, else from
// the path's last extension.
#include <string_view>

namespace tervalo {

// `path` is the requested path without its leading "/" (not the fallback key that was found).
std::string_view embedded_mime_type(std::string_view path, std::string_view content);

}  // namespace tervalo

#pragma once
// UTF-8 text from arbitrary bytes: every invalid sequence becomes U+FFFD.
#include <string>
#include <string_view>

namespace tervalo {

// Valid input comes back unchanged. Each maximal invalid subpart (as the Unicode standard's
// "substitution of maximal subparts" defines it) is replaced by one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tervalo

#pragma once
// Header values of outgoing messages: line ends removed, so a value cannot start a header of
// its own, and non-ASCII text written as RFC 2047 encoded words ("=?UTF-8?Q?...?="), the
// header folded so that its lines stay within 76 characters. ASCII values pass unchanged.
#include <string>
#include <string_view>

namespace tervalo::engine {

// The value of an unstructured header such as Subject; name is the header's name.
std::string encodeHeaderText(std::string_view name, std::string_view value);

// The value of an address header: only display names are encoded; addresses stay as they are.
std::string encodeAddressHeader(std::string_view name, std::string_view list);

// The value without CR and LF.
std::string withoutLineEnds(std::string_view value);

}  // namespace tervalo::engine

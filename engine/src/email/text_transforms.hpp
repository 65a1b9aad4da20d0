#pragma once
// Text transforms for outgoing mail: quoted-printable, wrapping long HTML lines, embedded
// images as content-ID references, and HTML as plain text.
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo::engine {

// RFC 2045 quoted-printable with CRLF line ends: lines of at most 76 characters, an escape
// never split, white space before a line end encoded.
std::string encodeQuotedPrintable(std::string_view s);

std::string wrapLongLines(std::string_view html, std::int32_t max_len);
std::string extractInlineImages(std::string_view html);
std::string htmlToText(std::string_view html);

}  // namespace tervalo::engine

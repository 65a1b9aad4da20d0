/*
 * Picks a content type for an embedded file: unless the path ends in ".svg", the content is tested
 * against a fixed list of signatures and the first match wins; otherwise, or if none matches, the
 * text after the path's last dot is looked up in a small extension table, with "text/html" as the
 * last answer. Signatures compare leading bytes at fixed offsets through has_at, plus one loose
 * HTML check.
 */
#include "embedded/embedded_mime_type.hpp"

#include <array>
#include <cstddef>

namespace tervalo {
namespace {

using Matcher = bool (*)(std::string_view content);

// A test on the content and the type it yields; the test is a plain function pointer, so only
// captureless lambdas and free functions fit.
struct Signature {
  Matcher matches;
  std::string_view type;
};

// The size check comes first, so content shorter than offset plus the pattern returns false
// instead of reaching substr, which would throw for an offset past the end.
bool has_at(std::string_view content, std::size_t offset, std::string_view bytes) {
  return content.size() >= offset + bytes.size() && content.substr(offset, bytes.size()) == bytes;
}

// A plain literal passed as std::string_view is cut at its first NUL, so patterns containing zero
// bytes go through this helper, which takes the length from the array size instead.
template <std::size_t N>
constexpr std::string_view bytes(const char (&literal)[N]) {
  return std::string_view(literal, N - 1);  // keeps embedded NULs, drops the terminator
}

// ISO media files carry "ftyp" at offset 4 and a four-character brand at 8; the brand is compared
// by its full length, trailing spaces included.
bool iso_media_brand(std::string_view content, std::string_view brand) {
  return has_at(content, 4, "ftyp") && has_at(content, 8, brand);
}

// Only text is folded to lower case, and only ASCII letters; lower must already be lower case, as
// every opening in kOpenings is.
bool ascii_lower_equal(std::string_view text, std::string_view lower) {
  if (text.size() != lower.size()) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower[i]) return false;
  }
  return true;
}

// A document whose first tag, after leading white space, is one that only HTML starts with.
bool looks_like_html(std::string_view content) {
  // clang-format off
  static constexpr std::array<std::string_view, 17> kOpenings = {
      "<!doctype html", "<html", "<head", "<script", "<iframe", "<h1",    "<div", "<font", "<table",
      "<a",             "<style", "<title", "<b",   "<body",   "<br",    "<p",   "<!--"};
  // clang-format on
  const std::size_t start = content.find_first_not_of(" \t\n\f\r");
  // Empty or all-blank content has no first tag and is not HTML.
  if (start == std::string_view::npos) return false;
  const std::string_view rest = content.substr(start);
  for (std::string_view opening : kOpenings) {
    // At least one byte must follow the opening, and it must be a space or ">", so "<bold>" does
    // not pass as "<b" while "<!DOCTYPE html>" passes on its ">".
    if (rest.size() <= opening.size()) continue;
    if (!ascii_lower_equal(rest.substr(0, opening.size()), opening)) continue;
    const char next = rest[opening.size()];
    if (next == ' ' || next == '>') return true;
  }
  return false;
}

// In this order; the first match decides.
constexpr std::array kSignatures = {
    Signature{
        [](std::string_view c) { return has_at(c, 0, bytes("\x00\x61\x73\x6D\x01\x00\x00\x00")); },
        "application/wasm"},
    Signature{[](std::string_view c) {
                // The two literals are joined by the compiler; written as one, the hex escape
                // would run on into the letters that follow.
                return has_at(c, 0,
                              "\x7F"
                              "ELF");
              },
              "application/x-executable"},
    Signature{[](std::string_view c) { return has_at(c, 0, "MZ"); },
              "application/vnd.microsoft.portable-executable"},
    Signature{[](std::string_view c) {
                // Any of four leading patterns counts; the second and fourth are the first and
                // third with their bytes reversed.
                return has_at(c, 0, "\xFE\xED\xFA\xCE") || has_at(c, 0, "\xCE\xFA\xED\xFE") ||
                       has_at(c, 0, "\xFE\xED\xFA\xCF") || has_at(c, 0, "\xCF\xFA\xED\xFE");
              },
              "application/x-mach-binary"},
    Signature{[](std::string_view c) { return has_at(c, 0, "\xCA\xFE\xBA\xBE"); },
              "application/java"},
    Signature{[](std::string_view c) { return has_at(c, 0, "\x89PNG"); }, "image/png"},
    Signature{[](std::string_view c) { return has_at(c, 0, "\xFF\xD8\xFF"); }, "image/jpeg"},
    Signature{[](std::string_view c) { return has_at(c, 0, "GIF8"); }, "image/gif"},
    Signature{[](std::string_view c) { return has_at(c, 0, "RIFF") && has_at(c, 8, "WEBP"); },
              "image/webp"},
    Signature{[](std::string_view c) {
                return has_at(c, 0, bytes("II*\x00")) || has_at(c, 0, bytes("MM\x00*"));
              },
              "image/tiff"},
    Signature{[](std::string_view c) { return has_at(c, 0, "BM"); }, "image/bmp"},
    Signature{[](std::string_view c) { return has_at(c, 0, bytes("\x00\x00\x01\x00")); },
              "image/vnd.microsoft.icon"},
    Signature{[](std::string_view c) { return has_at(c, 0, "8BPS"); }, "image/vnd.adobe.photoshop"},
    Signature{[](std::string_view c) { return iso_media_brand(c, "avif"); }, "image/avif"},
    Signature{
        [](std::string_view c) { return iso_media_brand(c, "heic") || iso_media_brand(c, "heix"); },
        "image/heif"},
    Signature{[](std::string_view c) { return iso_media_brand(c, "qt  "); }, "video/quicktime"},
    Signature{[](std::string_view c) { return iso_media_brand(c, "M4A "); }, "audio/m4a"},
    Signature{[](std::string_view c) { return has_at(c, 4, "ftyp"); }, "video/mp4"},
    Signature{[](std::string_view c) { return has_at(c, 0, "%PDF"); }, "application/pdf"},
    Signature{[](std::string_view c) { return has_at(c, 0, "PK\x03\x04"); }, "application/zip"},
    Signature{[](std::string_view c) { return has_at(c, 0, "\x1F\x8B"); }, "application/gzip"},
    Signature{[](std::string_view c) { return has_at(c, 0, "BZh"); }, "application/x-bzip2"},
    Signature{[](std::string_view c) { return has_at(c, 0, "7z\xBC\xAF\x27\x1C"); },
              "application/x-7z-compressed"},
    Signature{[](std::string_view c) {
                // Split for the same reason as the executable pattern above, and passed through
                // bytes() because it ends in a zero byte.
                return has_at(c, 0,
                              bytes("\xFD"
                                    "7zXZ\x00"));
              },
              "application/x-xz"},
    Signature{[](std::string_view c) { return has_at(c, 0, "\x28\xB5\x2F\xFD"); },
              "application/zstd"},
    Signature{[](std::string_view c) { return has_at(c, 0, "Rar!\x1A\x07"); },
              "application/vnd.rar"},
    Signature{[](std::string_view c) { return has_at(c, 257, "ustar"); }, "application/x-tar"},
    Signature{[](std::string_view c) { return has_at(c, 0, bytes("SQLite format 3\x00")); },
              "application/vnd.sqlite3"},
    Signature{[](std::string_view c) { return has_at(c, 0, "wOFF"); }, "font/woff"},
    Signature{[](std::string_view c) { return has_at(c, 0, "wOF2"); }, "font/woff2"},
    Signature{[](std::string_view c) { return has_at(c, 0, bytes("\x00\x01\x00\x00\x00")); },
              "font/ttf"},
    Signature{[](std::string_view c) { return has_at(c, 0, "OTTO"); }, "font/otf"},
    Signature{[](std::string_view c) { return has_at(c, 0, "ID3"); }, "audio/mpeg"},
    Signature{[](std::string_view c) { return has_at(c, 0, "OggS"); }, "audio/ogg"},
    Signature{[](std::string_view c) { return has_at(c, 0, "fLaC"); }, "audio/x-flac"},
    Signature{[](std::string_view c) { return has_at(c, 0, "RIFF") && has_at(c, 8, "WAVE"); },
              "audio/x-wav"},
    Signature{[](std::string_view c) { return has_at(c, 0, "RIFF") && has_at(c, 8, "AVI "); },
              "video/x-msvideo"},
    Signature{[](std::string_view c) { return has_at(c, 0, "MThd"); }, "audio/midi"},
    Signature{[](std::string_view c) { return has_at(c, 0, "\x1A\x45\xDF\xA3"); }, "video/webm"},
    Signature{[](std::string_view c) { return has_at(c, 0, "FLV\x01"); }, "video/x-flv"},
    Signature{[](std::string_view c) { return has_at(c, 0, "{\\rtf"); }, "application/rtf"},
    Signature{[](std::string_view c) { return has_at(c, 0, "<?xml"); }, "text/xml"},
    Signature{[](std::string_view c) { return has_at(c, 0, "#!"); }, "text/x-shellscript"},
    Signature{looks_like_html, "text/html"},
};

// Compared whole and case-sensitively with the text after the last dot, so "APP.JS" and "d.ts"
// find nothing.
struct ExtensionType {
  std::string_view extension;
  std::string_view type;
};

constexpr std::array kExtensionTypes = {
    ExtensionType{"js", "text/javascript"},
    ExtensionType{"mjs", "text/javascript"},
    ExtensionType{"css", "text/css"},
    ExtensionType{"less", "text/css"},
    ExtensionType{"sass", "text/css"},
    ExtensionType{"styl", "text/css"},
    ExtensionType{"html", "text/html"},
    ExtensionType{"json", "application/json"},
    ExtensionType{"jsonld", "application/ld+json"},
    ExtensionType{"csv", "text/csv"},
    ExtensionType{"ico", "image/vnd.microsoft.icon"},
    ExtensionType{"mp4", "video/mp4"},
    ExtensionType{"rtf", "application/rtf"},
    ExtensionType{"svg", "image/svg+xml"},
    ExtensionType{"txt", "text/plain"},
    ExtensionType{"bin", "application/octet-stream"},
};

}  // namespace

// Order matters: an "ftyp" file with brand "avif" is image/avif, while an unknown brand falls
// through to the generic video/mp4 test; the RIFF tests differ only in the word at offset 8;
// "<?xml" is tried before looks_like_html, which runs last.
std::string_view embedded_mime_type(std::string_view path, std::string_view content) {
  // SVG is XML text; its own type must win over the XML signature.
  if (!path.ends_with(".svg")) {
    for (const Signature& signature : kSignatures) {
      if (signature.matches(content)) return signature.type;
    }
  }
  // rfind searches the whole path, folders included: "tervalo_engine.d.ts" yields "ts" and no
  // entry, so text/html; with no dot the whole path is the extension, so "README" also ends as
  // text/html.
  const std::size_t dot = path.rfind('.');
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const ExtensionType& known : kExtensionTypes) {
    if (known.extension == extension) return known.type;
  }
  return "text/html";
}

}  // namespace tervalo

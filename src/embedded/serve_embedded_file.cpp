/*
 * Answers a web-view request from the file table: the address becomes a decoded path, the path is
 * tried as a key, then with ".html", then as a folder's index page, and the found file is
 * decompressed and typed. Every answer carries the same two headers, content type and allowed
 * origin.
 */
#include "embedded/serve_embedded_file.hpp"

#include <optional>

#include "embedded/asset_origin.hpp"
#include "embedded/embedded_mime_type.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XX" becomes the byte XX; a "%" without two hex digits stays as it is.
std::string percent_decode(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the "%", so "%4" at the end and "%zz" are copied unchanged; for
    // "%61", high 6 and low 1 give byte 97.
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        bytes.push_back(static_cast<char>(high * 16 + low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

// "/" followed by the path's components joined with "/"; "\" separates components as "/" does,
// empty components vanish, and "." and ".." stay as they are, so they never name a stored file.
std::string make_key(std::string_view path) {
  std::string key;
  std::size_t start = 0;
  // The bound includes size() so the part after the last separator is taken too; e.g.
  // "settings\index.html" gives "/settings/index.html" and "a//b/" gives "/a/b".
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    if (end > start) key.append("/").append(path.substr(start, end - start));
    start = end + 1;
  }
  return key.empty() ? std::string("/") : key;
}

std::optional<std::string> find_key(const EmbeddedFileTable& table, const std::string& path) {
  for (std::string key :
       {make_key(path), make_key(path + ".html"), make_key(path + "/index.html")}) {
    if (find_embedded_entry(table, key) != nullptr) return key;
  }
  return std::nullopt;
}

EmbeddedResponse answer(int status, std::string_view content_type, std::string body) {
  EmbeddedResponse response;
  response.status = status;
  response.headers = {{"Content-Type", std::string(content_type)},
                      {"Access-Control-Allow-Origin", std::string(kAssetOrigin)}};
  response.body = std::move(body);
  return response;
}

}  // namespace

std::string_view EmbeddedResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (key == name) return value;
  }
  return {};
}

std::string embedded_request_path(std::string_view url) {
  // Query and fragment are cut before decoding, so an encoded "?" or "#" stays part of the path.
  // An address of another origin yields an empty path and so the start page.
  url = url.substr(0, url.find_first_of("?#"));
  std::string_view path =
      url.starts_with(kAssetOrigin) ? url.substr(kAssetOrigin.size()) : std::string_view();
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string decoded = to_valid_utf8(percent_decode(path));
  if (decoded.empty()) return "index.html";
  if (decoded.front() == '/') decoded.erase(0, 1);
  return decoded;
}

EmbeddedResponse serve_embedded_file(const EmbeddedFileTable& table, std::string_view url) {
  const std::string path = embedded_request_path(url);
  const std::optional<std::string> key = find_key(table, path);
  if (!key) return answer(500, "text/plain", "asset not found: " + path);

  auto content = get_embedded_file(table, *key);
  if (!content) {
    // Only a damaged program can get here: the table is checked when it is built.
    return answer(500, "text/plain", "asset not readable: " + path);
  }
  // Only keys ending in ".html" get UTF-8 repair; the type comes from the requested path and
  // content, so "index" found as "/index.html" is still typed by its content.
  std::string body = key->ends_with(".html") ? to_valid_utf8(*content) : std::move(*content);
  const std::string_view type = embedded_mime_type(path, body);
  return answer(200, type, std::move(body));
}

}  // namespace tervalo

#pragma once
// How the web view's requests to the embedded origin are answered from the file table.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "embedded/embedded_file_table.hpp"

namespace tervalo {

struct EmbeddedResponse {
  int status = 200;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // The value of the first header with this exact name, or an empty view.
  std::string_view header(std::string_view name) const;
};

// Answers one request for `url` (the whole address as the web view sends it): 200 with the
// decompressed file, or 500 with "asset not found: " and the path when no file matches.
EmbeddedResponse serve_embedded_file(const EmbeddedFileTable& table, std::string_view url);

// The path of the request as looked up: origin, query and fragment removed, one trailing "/"
// removed, percent-decoded (invalid UTF-8 becomes U+FFFD), "index.html" for the empty path,
// otherwise without its leading "/".
std::string embedded_request_path(std::string_view url);

}  // namespace tervalo

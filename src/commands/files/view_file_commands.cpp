/*
 * Two page commands that hand content to the desktop. One decodes Base64 into a view file and
 * opens it with the chosen or default program. The other passes an address to the system opener
 * only after a scheme check. The error of any step is returned as is and skips the steps after it.
 */
#include "commands/files/view_file_commands.hpp"

#include "commands/files/view_files.hpp"
#include "net/http/http_url.hpp"
#include "platform/system_opener.hpp"
#include "util/ascii.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

// The scheme as RFC 3986 writes it, lower-cased; empty when the text starts with none.
std::string scheme_of(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  const std::string_view scheme = url.substr(0, colon);
  const auto is_letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!is_letter(scheme[0])) return {};
  for (char c : scheme) {
    if (!is_letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return {};
  }
  return ascii_lowercase(scheme);
}

bool is_openable_address(std::string_view url) {
  const std::string scheme = scheme_of(url);
  if (scheme == "mailto" || scheme == "tel") return true;
  if (scheme != "http" && scheme != "https") return false;
  const auto parsed = http::HttpUrl::parse(url);
  return parsed && parsed->is_fetchable();
}

}  // namespace

CommandResult save_to_temp_and_open(const CommandArgs& args) {
  // "mimeType" is required of the page but decides nothing: the name and the program do.
  auto path = view_file_path(args.text("filename"));
  if (!path) return std::unexpected(path.error());
  auto bytes = base64_decode(args.text("base64Data"));
  if (!bytes) return std::unexpected(bytes.error());
  // The file is written before it is opened, so a failed open still leaves it saved.
  if (auto written = write_view_file(*path, *bytes); !written) {
    return std::unexpected(written.error());
  }
  if (auto opened = open_with_program(*path, args.optional_text("program")); !opened) {
    return std::unexpected(opened.error());
  }
  return json::Value(path_text(*path));
}

CommandResult open_url(const CommandArgs& args) {
  const std::string& url = args.text("url");
  if (!is_openable_address(url)) {
    return std::unexpected(
        std::string("open failed: only http, https, mailto and tel addresses are opened"));
  }
  if (auto opened = open_with_system(url); !opened) return std::unexpected(opened.error());
  return json::Value("opened");
}

}  // namespace tervalo

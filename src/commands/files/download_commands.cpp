#include "commands/files/download_commands.hpp"

#include <chrono>

#include "commands/files/view_files.hpp"
#include "net/http/http_client.hpp"
#include "runtime/runtime.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

using std::chrono::seconds;

// Index databases, attachments and documents of a mail and groupware client fit in this.
constexpr std::size_t kDownloadBodyLimit = std::size_t{256} << 20;

std::expected<http::HttpResponse, std::string> download(const std::string& url) {
  auto client = http::build_http_client(seconds(10), seconds(120), kDownloadBodyLimit);
  if (!client) return std::unexpected(client.error());
  return http::fetch_url_bytes(*client, url);
}

CommandResult download_base64(const std::string& url) {
  auto response = download(url);
  if (!response) return std::unexpected(response.error());
  return json::Value(base64_encode(response->body));
}

CommandResult download_save_and_open(const std::string& url, const std::string& file_name,
                                     const std::optional<std::string>& program) {
  auto response = download(url);
  if (!response) return std::unexpected(response.error());
  if (response->status < 200 || response->status > 299) {
    return std::unexpected("download failed: the server answered HTTP status " +
                           std::to_string(response->status));
  }
  auto saved = save_view_file(file_name, response->body);
  if (!saved) return std::unexpected(saved.error());
  if (auto opened = open_with_program(saved->path, program); !opened) {
    return std::unexpected(opened.error());
  }
  return json::Value(saved->path_text);
}

}  // namespace

// Transfers, writes and program starts all block, so each command's work runs on the blocking
// pool rather than on a worker. (The jobs are named: g++ 12 destroys temporaries inside co_await
// twice.)
asio::awaitable<CommandResult> download_file_base64(CommandContext& context,
                                                    const CommandArgs& args) {
  auto job = [url = args.text("url")] { return download_base64(url); };
  CommandResult result = co_await context.runtime.run_blocking(std::move(job));
  co_return result;
}

asio::awaitable<CommandResult> download_and_open(CommandContext& context, const CommandArgs& args) {
  // "mimeType" is required of the page but decides nothing: the name and the program do.
  auto job = [url = args.text("url"), file_name = args.text("filename"),
              program = args.optional_text("program")] {
    return download_save_and_open(url, file_name, program);
  };
  CommandResult result = co_await context.runtime.run_blocking(std::move(job));
  co_return result;
}

}  // namespace tervalo

#include "commands/proxy/proxy_commands.hpp"

#include <glib.h>

#include <chrono>

#include "commands/proxy/proxy_user_agent.hpp"
#include "net/http/http_client.hpp"
#include "net/http/response_text.hpp"
#include "runtime/runtime.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

using std::chrono::seconds;

// The page's server answers (protocol responses, pictures, small files) stay far below this.
constexpr std::size_t kProxyBodyLimit = std::size_t{32} << 20;

// The page may write the method in any case, even with letters such as the long s that only
// upper-case to ASCII; what is not PUT, POST or DELETE is sent as GET.
std::string request_method(const std::string& method) {
  if (!g_utf8_validate(method.data(), static_cast<gssize>(method.size()), nullptr)) return "GET";
  gchar* upper = g_utf8_strup(method.data(), static_cast<gssize>(method.size()));
  const std::string upper_method(upper);
  g_free(upper);
  if (upper_method == "PUT" || upper_method == "POST" || upper_method == "DELETE") {
    return upper_method;
  }
  return "GET";
}

struct FetchRequest {
  std::string url;
  std::string method;
  std::optional<std::string> body;
  std::optional<std::string> content_type;
  std::optional<std::string> cookie;
};

CommandResult fetch_text(const FetchRequest& fetch) {
  auto client = http::build_http_client(seconds(10), seconds(60), kProxyBodyLimit);
  if (!client) return std::unexpected(client.error());
  http::HttpRequest request(request_method(fetch.method), fetch.url);
  if (fetch.content_type) request.append_header("Content-Type", *fetch.content_type);
  if (fetch.cookie) request.append_header("Cookie", *fetch.cookie);
  proxy_user_agent_header(request);
  if (fetch.body) request.set_body(*fetch.body);
  auto response = client->send(request);
  if (!response) return std::unexpected(response.error());
  return json::Value(http::decode_response_text(response->content_type, response->body));
}

CommandResult fetch_base64(const std::string& url, const std::optional<std::string>& cookie) {
  auto client = http::build_http_client(seconds(10), seconds(120), kProxyBodyLimit);
  if (!client) return std::unexpected(client.error());
  http::HttpRequest request("GET", url);
  if (cookie) request.append_header("Cookie", *cookie);
  proxy_user_agent_header(request);
  auto response = client->send(request);
  if (!response) return std::unexpected(response.error());
  return json::Value(base64_encode(response->body));
}

}  // namespace

// libcurl blocks its thread for the whole exchange, so the request runs on the blocking pool and
// the worker stays free. (The jobs are named: g++ 12 destroys temporaries inside co_await twice.)
asio::awaitable<CommandResult> proxy_fetch(CommandContext& context, const CommandArgs& args) {
  auto job = [fetch = FetchRequest{args.text("url"), args.text("method"),
                                   args.optional_text("body"), args.optional_text("contentType"),
                                   args.optional_text("cookie")}] { return fetch_text(fetch); };
  CommandResult result = co_await context.runtime.run_blocking(std::move(job));
  co_return result;
}

asio::awaitable<CommandResult> proxy_fetch_base64(CommandContext& context,
                                                  const CommandArgs& args) {
  auto job = [url = args.text("url"), cookie = args.optional_text("cookie")] {
    return fetch_base64(url, cookie);
  };
  CommandResult result = co_await context.runtime.run_blocking(std::move(job));
  co_return result;
}

}  // namespace tervalo

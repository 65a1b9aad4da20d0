#pragma once
// HTTP requests on the page's behalf, free of the web view's cross-origin rules.
#include "commands/command.hpp"

namespace tervalo {

// {url, method, body?, contentType?, cookie?}: the response body decoded to text by its charset,
// whatever the status.
asio::awaitable<CommandResult> proxy_fetch(CommandContext& context, const CommandArgs& args);

// {url, cookie?}: a GET; the response body in Base64, whatever the status.
asio::awaitable<CommandResult> proxy_fetch_base64(CommandContext& context, const CommandArgs& args);

}  // namespace tervalo

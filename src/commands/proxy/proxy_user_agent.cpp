/*
 * Appends the program's fixed User-Agent header to a proxied request.
 */
#include "commands/proxy/proxy_user_agent.hpp"

namespace tervalo {

void proxy_user_agent_header(http::HttpRequest& request) {
  request.append_header("User-Agent", kProxyUserAgent);
}

}  // namespace tervalo

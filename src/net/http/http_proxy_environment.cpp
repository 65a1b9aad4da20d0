#include "net/http/http_proxy_environment.hpp"

#include <cstdlib>
#include <initializer_list>

namespace tervalo::http {
namespace {

std::string first_set(std::initializer_list<const char*> names) {
  for (const char* name : names) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return value;
  }
  return {};
}

}  // namespace

ProxySettings proxy_settings_for_scheme(std::string_view scheme) {
  ProxySettings settings;
  if (scheme == "https") {
    settings.proxy = first_set({"HTTPS_PROXY", "https_proxy"});
  } else if (std::getenv("REQUEST_METHOD") == nullptr) {
    settings.proxy = first_set({"HTTP_PROXY", "http_proxy"});
  } else {
    settings.proxy = first_set({"http_proxy"});
  }
  if (settings.proxy.empty()) settings.proxy = first_set({"ALL_PROXY", "all_proxy"});
  settings.no_proxy = first_set({"NO_PROXY", "no_proxy"});
  return settings;
}

}  // namespace tervalo::http

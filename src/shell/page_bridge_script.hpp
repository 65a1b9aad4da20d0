#pragma once
// The script that gives the application page its bridge object, window.__TERVALO__, before any
// of the page's own scripts run.
#include <string>
#include <string_view>

namespace tervalo::shell {

// Name of the script message handler that carries calls from the page to the host.
inline constexpr std::string_view kBridgeHandlerName = "tervalo";

// The script with the run's key built in. It defines:
//   invoke(cmd, args) -> Promise: resolves with the command's JSON answer (null for none),
//                                 rejects with the command's error text (a plain string);
//   transformCallback(fn, once) -> id of a callback the host can run (events);
//   runCallback(id, data): what the host calls to deliver an event to a callback;
// and opens primary clicks on web, mail and telephone links with the system's default handler,
// since the window itself never leaves the application.
std::string page_bridge_script(std::string_view bridge_key);

}  // namespace tervalo::shell

/*
 * Answers the framework commands named by plugin and command. The app plug-in reads the identity,
 * the event plug-in adds or drops listeners in PageEvents, and the opener plug-in checks a URL
 * against the grant before handing it to the desktop. Each command first extracts its arguments by
 * its spec array and then validates them further. Every failure comes back as an error text, not
 * an exception.
 */
#include "shell/framework_commands.hpp"

#include <array>

#include "shell/external_opener.hpp"

namespace tervalo::shell {
namespace {

// Argument specs that extract_command_args checks; handler and eventId are taken as raw JSON and
// checked for an integer in the command itself.
constexpr std::array kListenArgs = {ArgSpec{"event", ArgKind::text},
                                    ArgSpec{"handler", ArgKind::json_value}};
constexpr std::array kUnlistenArgs = {ArgSpec{"event", ArgKind::text},
                                      ArgSpec{"eventId", ArgKind::json_value}};
constexpr std::array kOpenUrlArgs = {ArgSpec{"url", ArgKind::text}};

// Builds texts such as "invalid args `url` for command `open_url`: reason", the one shape shared
// by all argument errors here.
std::string invalid_arg(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
         "`: " + std::string(reason);
}

// Event names travel into scripts and logs; they are kept to a plain alphabet.
bool valid_event_name(std::string_view name) {
  // An empty name is refused, and so is any name with a space, quote or dot, so "a.b" fails while
  // "app:ready" passes.
  if (name.empty()) return false;
  for (char c : name) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '/' || c == ':' || c == '_';
    if (!plain) return false;
  }
  return true;
}

CommandResult listen(const CommandPayload& payload, PageEvents& events) {
  auto args = extract_command_args("listen", kListenArgs, payload);
  if (!args) return std::unexpected(args.error());
  const std::string& event = args->text("event");
  if (!valid_event_name(event)) {
    return std::unexpected(invalid_arg("event", "listen", "invalid event name " + event));
  }
  const json::Value& handler = args->value("handler");
  // The handler is the id the page got from transformCallback; it is stored as given and written
  // back as JSON when the event fires.
  if (!handler.is_integer()) {
    return std::unexpected(invalid_arg("handler", "listen", "expected a callback id"));
  }
  // The answer is the listener id that unlisten later takes.
  return json::Value(events.listen(event, handler));
}

CommandResult unlisten(const CommandPayload& payload, PageEvents& events) {
  auto args = extract_command_args("unlisten", kUnlistenArgs, payload);
  if (!args) return std::unexpected(args.error());
  const json::Value& id = args->value("eventId");
  // The id must fit the uint32 keys of PageEvents, so -1 or 4294967296 is refused before the cast.
  if (!id.is_integer() || id.kind() != json::Kind::integer || id.as_int() < 0 ||
      id.as_int() > UINT32_MAX) {
    return std::unexpected(invalid_arg("eventId", "unlisten", "expected a listener id"));
  }
  events.unlisten(static_cast<std::uint32_t>(id.as_int()));
  return CommandValue{};
}

CommandResult open_url(const CommandPayload& payload, const AppContext& context) {
  auto args = extract_command_args("open_url", kOpenUrlArgs, payload);
  if (!args) return std::unexpected(args.error());
  const std::string& url = args->text("url");
  // The grant decides which addresses may be opened; a refused address never reaches GIO.
  if (auto allowed = check_opener_url(*context.grant, url); !allowed) {
    return std::unexpected(allowed.error());
  }
  if (auto opened = open_with_default_handler(url); !opened) return std::unexpected(opened.error());
  return CommandValue{};
}

}  // namespace

CommandResult run_framework_command(const FrameworkCommandCall& call, const CommandPayload& payload,
                                    const AppContext& context, PageEvents& events) {
  const AppIdentity& identity = context.identity;
  // Each plugin branch falls through to the not-found answer for an unknown command, so
  // "app|title" is answered the same way as an unknown plugin.
  if (call.plugin == "app") {
    if (call.command == "name") return json::Value(identity.product_name);
    if (call.command == "version") return json::Value(identity.version);
    if (call.command == "identifier") return json::Value(identity.identifier);
  } else if (call.plugin == "event") {
    if (call.command == "listen") return listen(payload, events);
    if (call.command == "unlisten") return unlisten(payload, events);
  } else if (call.plugin == "opener") {
    if (call.command == "open_url") return open_url(payload, context);
  }
  // The name in the error text is rebuilt from the prefix, the plugin, a bar and the command.
  return std::unexpected(command_not_found_text(std::string(kFrameworkCommandPrefix) + call.plugin +
                                                "|" + call.command));
}

}  // namespace tervalo::shell

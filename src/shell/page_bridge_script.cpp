/*
 * Holds the page-side bridge as one script text and splices the run's key into its placeholder.
 * The script takes the tervalo message handler and defines invoke, transformCallback and
 * runCallback on a frozen, non-configurable window property. It also routes primary clicks on
 * external links to the opener command through that same invoke path.
 */
#include "shell/page_bridge_script.hpp"

namespace tervalo::shell {
namespace {

// Must match the key literal in the script exactly; only its first occurrence is replaced.
constexpr std::string_view kKeyPlaceholder = "@BRIDGE_KEY@";

// Every message is the JSON string {key, cmd, raw, args}, with binary args flagged as raw and sent
// as null. An answer arrives as a JSON string or as nothing, so a command with no result resolves
// to null.
constexpr std::string_view kScript = R"js((() => {
  'use strict';
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers.tervalo;
  if (!channel) return;
  // Taken now, before page scripts run, so that nothing the page does later can intercept it.
  const post = channel.postMessage.bind(channel);
  const key = '@BRIDGE_KEY@';
  const callbacks = new Map();
  let nextCallbackId = 1;

  const errorText = (error) => (error instanceof Error ? error.message : String(error));

  function invoke(cmd, args = {}) {
    let message;
    try {
      const raw = args instanceof ArrayBuffer || ArrayBuffer.isView(args);
      message = JSON.stringify({ key, cmd: String(cmd), raw, args: raw ? null : args });
    } catch (error) {
      return Promise.reject(errorText(error));
    }
    return post(message).then(
      (answer) => (typeof answer === 'string' ? JSON.parse(answer) : null),
      (error) => Promise.reject(errorText(error)),
    );
  }

  function transformCallback(fn, once = false) {
    const id = nextCallbackId++;
    callbacks.set(id, { fn, once: Boolean(once) });
    return id;
  }

  // Answers what the callback answers, so the host can wait for a promise.
  function runCallback(id, data) {
    const entry = callbacks.get(id);
    if (!entry) return undefined;
    if (entry.once) callbacks.delete(id);
    return entry.fn(data);
  }

  Object.defineProperty(window, '__TERVALO__', {
    value: Object.freeze({ invoke, transformCallback, runCallback }),
    enumerable: false,
    writable: false,
    configurable: false,
  });

  // Web, mail and telephone links open in the system's default program. Registered on the
  // window, so it runs after the page's own handlers and respects one that cancelled the click.
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href], area[href]') : null;
    if (!link || !link.href) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!external.has(url.protocol)) return;
    event.preventDefault();
    invoke('plugin:opener|open_url', { url: url.href }).catch(() => {});
  });
})();
)js";

}  // namespace

// With key "k1", the line const key = '@BRIDGE_KEY@'; becomes const key = 'k1';. The key goes in
// verbatim inside single quotes, so it must hold no quote or backslash.
std::string page_bridge_script(std::string_view bridge_key) {
  std::string script(kScript);
  script.replace(script.find(kKeyPlaceholder), kKeyPlaceholder.size(), bridge_key);
  return script;
}

}  // namespace tervalo::shell

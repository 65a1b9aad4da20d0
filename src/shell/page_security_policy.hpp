#pragma once
// The Content-Security-Policy that every answer of the embedded origin carries. Its purpose is
// that no script runs in the window but the application's own files: an inline script, an event
// handler attribute, eval or a script of another origin that reached the page is refused.
//
// What the application needs, directive by directive:
// - script-src: its own modules and the classic scripts beside them (the calendar library,
//   sql.js); 'wasm-unsafe-eval' compiles the engine's and sql.js's WebAssembly modules.
// - style-src: its style sheets, plus inline styles: the calendar library and the page write
//   style elements, and a shown message keeps its own style element and style attributes. A
//   message frame's document is written by the page, so it lives under this same policy.
// - img-src: pictures of shown messages come from wherever the sender put them and from the
//   groupware server; a second-factor QR code is a data: address, attachment previews blob:.
// - connect-src and frame-src: the groupware server is the address the user types at login, and
//   the document editor's address is a preference the server hands over after login; neither is
//   known when the page loads, and a policy cannot change after that. So they admit web
//   addresses of either scheme; the message frames are written by the page and need no source.
//   They keep out the other schemes (data:, blob:, file:) as frame and request targets.
// - base-uri 'self': no injected base element re-points the page's relative addresses. A
//   message frame's base element (the server's address) is refused too; its relative references
//   then find nothing, while the pictures a message shows carry absolute addresses.
// - object-src 'none': no plug-in content.
#include <string_view>

namespace tervalo::shell {

inline constexpr std::string_view kPageSecurityPolicy =
    "default-src 'self'; "
    "script-src 'self' 'wasm-unsafe-eval'; "
    "style-src 'self' 'unsafe-inline'; "
    "img-src 'self' data: blob: http: https:; "
    "connect-src 'self' http: https:; "
    "frame-src 'self' http: https:; "
    "object-src 'none'; "
    "base-uri 'self'";

}  // namespace tervalo::shell

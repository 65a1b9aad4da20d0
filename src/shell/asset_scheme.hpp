#pragma once
// The embedded origin tervalo://localhost: its scheme is registered with the web context as
// secure (so the page is a secure context) and CORS-enabled (so module scripts and fetch work),
// and every request to it is answered from the file table.
#include <webkit/webkit.h>

#include "embedded/embedded_file_table.hpp"

namespace tervalo::shell {

// `files` must outlive the web context.
void register_asset_scheme(WebKitWebContext* web_context, const EmbeddedFileTable& files);

}  // namespace tervalo::shell

/*
 * Serves the registered scheme from the embedded file table. WebKit calls answer_request with the
 * table as user data. The file's response becomes a stream backed by bytes, its headers are copied
 * and the page security policy is added, and the request is finished with that response.
 */
#include "shell/asset_scheme.hpp"

#include <libsoup/soup.h>

#include <string>

#include "embedded/asset_origin.hpp"
#include "embedded/serve_embedded_file.hpp"
#include "shell/page_security_policy.hpp"

namespace tervalo::shell {
namespace {

const char* reason_phrase(int status) {
  return status == 200 ? "OK" : "Internal Server Error";
}

void answer_request(WebKitURISchemeRequest* request, gpointer files) {
  EmbeddedResponse response = serve_embedded_file(*static_cast<const EmbeddedFileTable*>(files),
                                                  webkit_uri_scheme_request_get_uri(request));
  // The body moves into the stream without a copy and is freed when WebKit is done with it.
  auto* body = new std::string(std::move(response.body));
  // The free function deletes the string when the last reference to the bytes goes, which may
  // happen after this function returns.
  GBytes* bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::string*>(data); },
      body);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* answer =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(answer, static_cast<guint>(response.status),
                                        reason_phrase(response.status));
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : response.headers) {
    soup_message_headers_append(headers, name.c_str(), value.c_str());
  }
  // Every answer carries it: any document of this origin, not only the start page, may be shown.
  soup_message_headers_append(headers, "Content-Security-Policy",
                              std::string(kPageSecurityPolicy).c_str());
  // The conversion gives a NUL-terminated copy for the C call.
  webkit_uri_scheme_response_set_content_type(answer,
                                              std::string(response.header("Content-Type")).c_str());
  webkit_uri_scheme_response_set_http_headers(answer, headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, answer);
  // Only the local references are dropped here; the bytes stay alive while the stream still refers
  // to them.
  g_object_unref(answer);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace

void register_asset_scheme(WebKitWebContext* web_context, const EmbeddedFileTable& files) {
  const std::string scheme(kAssetScheme);
  // User data is a plain gpointer, hence the const_cast; answer_request only reads through it, and
  // the null destroy notify leaves the table unowned.
  webkit_web_context_register_uri_scheme(web_context, scheme.c_str(), answer_request,
                                         const_cast<EmbeddedFileTable*>(&files), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme.c_str());
}

}  // namespace tervalo::shell

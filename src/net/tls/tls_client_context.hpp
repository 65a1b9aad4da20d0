#pragma once
// Client-side TLS as every protocol of the program uses it: TLS 1.2 or newer, the server's
// certificate verified against the default trust store (SSL_CERT_FILE and SSL_CERT_DIR are
// honoured) and against the host name the user configured.
#include <asio/ssl/context.hpp>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

typedef struct ssl_st SSL;

namespace tervalo::net {

// One context shared by every connection: reading the trust store costs tens of milliseconds,
// more than the rest of a connection to a nearby server. It is read again when SSL_CERT_FILE or
// SSL_CERT_DIR name another store than last time.
std::expected<std::shared_ptr<asio::ssl::context>, std::string> tls_client_context();

// Sets the name to verify and to send as SNI on one connection (an IP address is verified but
// never sent as SNI). Answers the reason when the name cannot be used.
std::optional<std::string> prepare_tls_peer(SSL* ssl, const std::string& host);

// The provider's reason for a failed handshake, with the certificate check's own reason when
// that was the cause ("certificate verify failed (SSL routines): Hostname mismatch").
std::string describe_tls_failure(const std::error_code& error, SSL* ssl);

}  // namespace tervalo::net

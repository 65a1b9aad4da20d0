/*
 * Builds the client TLS context and prepares each connection's peer check. tls_client_context
 * keeps one context behind a mutex and builds a new one only when the trust-store variables
 * change; each connection holds its own shared_ptr to whichever context it got. prepare_tls_peer
 * sets the host or address to verify on one connection, and describe_tls_failure adds the
 * certificate check's reason to a handshake error.
 */
#include "net/tls/tls_client_context.hpp"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <asio/ip/address.hpp>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace tervalo::net {
namespace {

bool is_ip_address(const std::string& host) {
  std::error_code error;
  asio::ip::make_address(host, error);
  return !error;
}

std::expected<asio::ssl::context, std::string> make_tls_client_context() {
  // The asio context constructor reports failure by throwing, so this function turns that into an
  // error text.
  try {
    asio::ssl::context context(asio::ssl::context::tls_client);
    if (SSL_CTX_set_min_proto_version(context.native_handle(), TLS1_2_VERSION) != 1) {
      return std::unexpected(std::string("cannot require TLS 1.2"));
    }
    std::error_code error;
    context.set_default_verify_paths(error);
    // Peer verification is switched on only after the trust store has loaded, so a failure at
    // either step returns that step's message.
    if (!error) context.set_verify_mode(asio::ssl::verify_peer, error);
    if (error) return std::unexpected(error.message());
    return context;
  } catch (const std::exception& failure) {
    return std::unexpected(std::string(failure.what()));
  }
}

std::string environment_value(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::expected<std::shared_ptr<asio::ssl::context>, std::string> tls_client_context() {
  static std::mutex guard;
  static std::shared_ptr<asio::ssl::context> shared;
  static std::string built_for;
  // The NUL between the two values keeps pairs apart: "a" with "bc" and "ab" with "c" give
  // different keys.
  const std::string store =
      environment_value("SSL_CERT_FILE") + '\0' + environment_value("SSL_CERT_DIR");
  std::lock_guard lock(guard);
  // A failed build leaves the previous context and its key in place.
  if (shared && built_for == store) return shared;
  auto made = make_tls_client_context();
  if (!made) return std::unexpected(std::move(made.error()));
  shared = std::make_shared<asio::ssl::context>(std::move(*made));
  built_for = store;
  return shared;
}

std::optional<std::string> prepare_tls_peer(SSL* ssl, const std::string& host) {
  X509_VERIFY_PARAM* parameters = SSL_get0_param(ssl);
  // Wildcards that form only part of a label in the certificate are not accepted as matches.
  X509_VERIFY_PARAM_set_hostflags(parameters, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
  // An IP address is checked against the certificate's address entries and is never sent as SNI.
  if (is_ip_address(host)) {
    if (X509_VERIFY_PARAM_set1_ip_asc(parameters, host.c_str()) != 1) {
      return "cannot verify the address " + host;
    }
    return std::nullopt;
  }
  if (X509_VERIFY_PARAM_set1_host(parameters, host.c_str(), host.size()) != 1 ||
      SSL_set_tlsext_host_name(ssl, host.c_str()) != 1) {
    return "cannot use the host name " + host;
  }
  return std::nullopt;
}

std::string describe_tls_failure(const std::error_code& error, SSL* ssl) {
  std::string text = error.message();
  // Anything other than X509_V_OK means the certificate check failed, and that reason is appended
  // to the handshake error.
  long verify_result = SSL_get_verify_result(ssl);
  if (verify_result != X509_V_OK) {
    text += ": ";
    text += X509_verify_cert_error_string(verify_result);
  }
  return text;
}

}  // namespace tervalo::net

/*
 * Runs the Python HTTP peer for tests and turns its announced ports into URLs. The constructor
 * makes a temp folder, creates a self-signed certificate there with openssl, starts http-peer.py
 * with the test authority's localhost certificate and key plus the self-signed pair, and reads
 * three ports from the script's ready line. parse_echo turns the JSON from the peer's echo into an
 * EchoedRequest. use_http_peer_environment sets SSL_CERT_FILE and clears the proxy variables. The
 * destructor stops the script before removing the folder that holds its certificate.
 */
#include "peers/http/http_peer.hpp"

#include <stdlib.h>

#include <sstream>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "json/json_parse.hpp"
#include "peers/peer_process.hpp"
#include "peers/run_process.hpp"
#include "peers/test_certificates.hpp"
#include "util/ascii.hpp"
#include "util/base64.hpp"

namespace tervalo::testing {
namespace {

// Finds the word that starts with "name=". For the line "http=8080 https=8443 self_signed=9443",
// name "https" gives 8443, and "http" does not match "https=" because the '=' is part of the
// prefix. Throws when no word matches.
int port_of(const std::string& line, const std::string& name) {
  std::istringstream words(line);
  std::string word;
  while (words >> word) {
    if (word.starts_with(name + "=")) return std::stoi(word.substr(name.size() + 1));
  }
  throw std::runtime_error("no " + name + " port in: " + line);
}

}  // namespace

HttpPeer::HttpPeer() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tervalo-http-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  folder_ = pattern;
  const auto self_signed = folder_ / "self-signed.pem";
  const auto self_signed_key = folder_ / "self-signed.key";
  // -nodes leaves the key unencrypted so the script can load it without a passphrase; the
  // subjectAltName covers both localhost and 127.0.0.1.
  if (test::run_process({"openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt",
                         "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj",
                         "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                         "-keyout", self_signed_key.string(), "-out", self_signed.string()})
          .exit_code != 0) {
    throw std::runtime_error("cannot make the self-signed certificate");
  }
  const test::TestCertificates& trusted = test::test_certificates();

  // Debian's interpreter, not whatever a PATH puts first.
  process_.emplace(
      std::vector<std::string>{std::string("/usr/bin/python3"),
                               std::string(TERVALO_SOURCE_DIR) + "/tests/peers/http/http-peer.py",
                               trusted.localhost.string(), trusted.localhost_key.string(),
                               self_signed.string(), self_signed_key.string()},
      "HTTP peer");
  // The reference points into process_, which lives as long as this object.
  const std::string& line = process_->ready_line();
  http_port_ = port_of(line, "http");
  https_port_ = port_of(line, "https");
  self_signed_port_ = port_of(line, "self_signed");
}

// Every HttpPeer returns this same file, and the self-signed certificate is not part of it.
std::filesystem::path HttpPeer::trust_file() const {
  return test::test_certificates().trust;
}

HttpPeer::~HttpPeer() {
  // The script is stopped before its certificate files are deleted.
  process_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

std::string HttpPeer::http_url(std::string_view path_and_query) const {
  return "http://127.0.0.1:" + std::to_string(http_port_) + std::string(path_and_query);
}

// Same port as http_url under a different host name.
std::string HttpPeer::localhost_http_url(std::string_view path_and_query) const {
  return "http://localhost:" + std::to_string(http_port_) + std::string(path_and_query);
}

std::string HttpPeer::https_url(std::string_view path_and_query) const {
  return "https://localhost:" + std::to_string(https_port_) + std::string(path_and_query);
}

std::string HttpPeer::self_signed_url(std::string_view path_and_query) const {
  return "https://localhost:" + std::to_string(self_signed_port_) + std::string(path_and_query);
}

// A linear scan that returns the first match, so later values of a repeated header are reached
// only through headers.
std::optional<std::string> EchoedRequest::header(std::string_view name) const {
  for (const auto& [header_name, value] : headers) {
    if (equals_ignoring_ascii_case(header_name, name)) return value;
  }
  return std::nullopt;
}

std::vector<std::string> EchoedRequest::header_names() const {
  std::vector<std::string> names;
  for (const auto& header : headers) names.push_back(header.first);
  return names;
}

EchoedRequest parse_echo(std::string_view json_text) {
  auto value = json::parse(json_text);
  if (!value || !value->is_object()) throw std::runtime_error("no echo: " + std::string(json_text));
  EchoedRequest echo;
  // Expects an object with method, path, headers as [name, value] pairs, and body_base64.
  echo.method = value->find("method")->as_string();
  echo.path = value->find("path")->as_string();
  for (const auto& pair : value->find("headers")->as_array()) {
    echo.headers.emplace_back(pair.as_array()[0].as_string(), pair.as_array()[1].as_string());
  }
  // The body arrives as base64 so binary bodies survive JSON; a body that fails to decode throws.
  auto body = base64_decode(value->find("body_base64")->as_string());
  if (!body) throw std::runtime_error("bad echo body");
  echo.body = *body;
  return echo;
}

void use_http_peer_environment(const HttpPeer& peer) {
  setenv("SSL_CERT_FILE", peer.trust_file().c_str(), 1);
  // Both spellings of each variable are cleared because HTTP clients differ in which one they
  // read; NO_PROXY goes too, so no leftover exclusion list applies.
  for (const char* name : {"HTTP_PROXY", "http_proxy", "HTTPS_PROXY", "https_proxy", "ALL_PROXY",
                           "all_proxy", "NO_PROXY", "no_proxy"}) {
    unsetenv(name);
  }
}

}  // namespace tervalo::testing

#pragma once
// The loopback HTTP/HTTPS peer of the HTTP tests (http-peer.py), started for a test and stopped
// with it. Its HTTPS certificate comes from the tests' authority, which SSL_CERT_FILE can trust;
// a second HTTPS port shows a self-signed certificate.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "peers/peer_process.hpp"

namespace tervalo::testing {

// What the peer's /echo path saw of a request.
struct EchoedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;  // in the order they arrived
  std::string body;

  // The first header of that name (compared without regard to case).
  std::optional<std::string> header(std::string_view name) const;
  std::vector<std::string> header_names() const;
};

// Reads the JSON text that /echo answers.
EchoedRequest parse_echo(std::string_view json_text);

class HttpPeer {
 public:
  HttpPeer();
  ~HttpPeer();
  HttpPeer(const HttpPeer&) = delete;
  HttpPeer& operator=(const HttpPeer&) = delete;

  // "http://127.0.0.1:PORT" + path_and_query.
  std::string http_url(std::string_view path_and_query) const;
  // The same server under the host name "localhost": another host to a redirect.
  std::string localhost_http_url(std::string_view path_and_query) const;
  // HTTPS with a certificate of the test authority for localhost and 127.0.0.1.
  std::string https_url(std::string_view path_and_query) const;
  // HTTPS with a self-signed certificate that nothing trusts.
  std::string self_signed_url(std::string_view path_and_query) const;

  // The system's roots plus the test authority, for SSL_CERT_FILE.
  std::filesystem::path trust_file() const;

 private:
  std::filesystem::path folder_;
  std::optional<test::PeerProcess> process_;
  int http_port_ = 0;
  int https_port_ = 0;
  int self_signed_port_ = 0;
};

// Makes the HTTP client trust the peer and go direct, whatever the environment held.
void use_http_peer_environment(const HttpPeer& peer);

// A test suite whose tests share one HTTP peer, started before the first test with the
// process's environment pointing at it (see use_http_peer_environment).
class HttpPeerSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    peer_ = std::make_unique<HttpPeer>();
    use_http_peer_environment(*peer_);
  }
  static void TearDownTestSuite() { peer_.reset(); }

  static inline std::unique_ptr<HttpPeer> peer_;
};

}  // namespace tervalo::testing

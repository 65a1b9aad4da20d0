#pragma once
// TLS material for test servers, made once per test process by tests/peers/tls/make-test-certs.sh
// in a temp dir that is removed when the process ends.
#include <filesystem>

namespace tervalo::test {

struct TestCertificates {
  std::filesystem::path directory;
  std::filesystem::path ca;         // the test CA
  std::filesystem::path trust;      // system roots plus the test CA, for SSL_CERT_FILE
  std::filesystem::path localhost;  // certificate for localhost and 127.0.0.1
  std::filesystem::path localhost_key;
  std::filesystem::path wrong_host;  // certificate for wrong-host.invalid only
  std::filesystem::path wrong_host_key;
};

// The process's trusted set. Stops the test process if the script fails.
const TestCertificates& test_certificates();
// A second set from a different CA that nothing trusts.
const TestCertificates& untrusted_certificates();

}  // namespace tervalo::test

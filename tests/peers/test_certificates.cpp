/*
 * Each accessor owns a function-local static OwnedCertificates, so the generating script runs in a
 * new temp directory only on the first call, and that directory is deleted during static
 * destruction at process exit. The two accessors hold separate statics, so each gets its own run
 * of the script in its own directory.
 */
#include "peers/test_certificates.hpp"

#include <stdlib.h>

#include <cstdio>

#include "peers/run_process.hpp"

namespace tervalo::test {

namespace {

class OwnedCertificates {
 public:
  OwnedCertificates() {
    auto pattern = (std::filesystem::temp_directory_path() / "tervalo-certs-XXXXXX").string();
    auto script = std::filesystem::path(TERVALO_SOURCE_DIR) / "tests/peers/tls/make-test-certs.sh";
    // Either failure aborts the whole test process, because callers get a reference and have no
    // other way to learn of a failure.
    if (mkdtemp(pattern.data()) == nullptr ||
        run_process({"bash", script.string(), pattern}).exit_code != 0) {
      std::fprintf(stderr, "cannot make test certificates in %s\n", pattern.c_str());
      std::abort();
    }
    std::filesystem::path directory = pattern;
    certificates_ = TestCertificates{directory,
                                     directory / "ca.pem",
                                     directory / "trust.pem",
                                     directory / "localhost.pem",
                                     directory / "localhost.key",
                                     directory / "wrong-host.pem",
                                     directory / "wrong-host.key"};
  }
  ~OwnedCertificates() {
    std::error_code ignored;
    std::filesystem::remove_all(certificates_.directory, ignored);
  }
  const TestCertificates& get() const { return certificates_; }

 private:
  TestCertificates certificates_;
};

}  // namespace

const TestCertificates& test_certificates() {
  static OwnedCertificates owned;
  return owned.get();
}

const TestCertificates& untrusted_certificates() {
  static OwnedCertificates owned;
  return owned.get();
}

}  // namespace tervalo::test

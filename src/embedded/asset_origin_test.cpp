/*
 * Runs is_asset_origin_url over a table of addresses, one parameterised test per OriginCase, and
 * prints the address of any case that fails.
 */
#include "embedded/asset_origin.hpp"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

struct OriginCase {
  const char* url;
  bool embedded;
};

class AssetOrigin : public ::testing::TestWithParam<OriginCase> {};

TEST_P(AssetOrigin, only_documents_of_the_embedded_origin_count) {
  EXPECT_EQ(is_asset_origin_url(GetParam().url), GetParam().embedded) << GetParam().url;
}

// The false cases differ from the origin only after "localhost" (a longer host, a port, user info)
// or before it (another scheme, a blob wrapper), plus the empty address.
INSTANTIATE_TEST_SUITE_P(
    Urls, AssetOrigin,
    ::testing::Values(
        OriginCase{"tervalo://localhost", true}, OriginCase{"tervalo://localhost/index.html", true},
        OriginCase{"tervalo://localhost/#/mail", true}, OriginCase{"tervalo://localhost?x=1", true},
        OriginCase{"tervalo://localhost.evil.example/index.html", false},
        OriginCase{"tervalo://localhost:8080/index.html", false},
        OriginCase{"tervalo://localhost@evil.example/", false},
        OriginCase{"https://localhost/index.html", false}, OriginCase{"about:blank", false},
        OriginCase{"blob:tervalo://localhost/1234", false}, OriginCase{"", false}));

}  // namespace
}  // namespace tervalo

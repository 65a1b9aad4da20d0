/*
 * These tests call proxy_fetch and proxy_fetch_base64 through invoke_command with JSON arguments,
 * against the local peer that HttpPeerSuite provides. The peer's /echo path returns the request it
 * received, which parse_echo reads back. Its /bytes path returns hex-given bytes with a chosen
 * status and type, and /large returns a body of a requested size. Together the tests check method
 * normalisation, the headers sent, charset decoding, Base64 output, the 32 MiB cap, and error
 * texts that leave out the URL's query.
 */
#include "commands/proxy/proxy_commands.hpp"

#include <gtest/gtest.h>

#include "json/json_write.hpp"
#include "peers/http/http_peer.hpp"
#include "tests/command_invocation.hpp"
#include "util/base64.hpp"

namespace tervalo {
namespace {

using testing::EchoedRequest;
using testing::invoke_command;
using testing::parse_echo;

// Inherits peer_ from HttpPeerSuite, so every test here talks to the same local server.
class ProxyCommandsTest : public testing::HttpPeerSuite {
 protected:
  // The command's answer as text; an error fails the test.
  static std::string answer_of(std::string_view command, const json::Object& args) {
    // Arguments are serialised to JSON text first, just as the page would send them.
    const CommandResult result = invoke_command(command, json::write(json::Value(args)));
    EXPECT_TRUE(result.has_value()) << result.error();
    // A null or non-string answer also yields an empty string. Only an error result fails the
    // expectation above, so a comparison with "" cannot tell null from an empty body.
    if (!result || !result->has_value() || !(*result)->is_string()) return {};
    return (*result)->as_string();
  }

  static std::string error_of(std::string_view command, const json::Object& args) {
    const CommandResult result = invoke_command(command, json::write(json::Value(args)));
    EXPECT_FALSE(result.has_value());
    // If the command unexpectedly succeeds, the failed expectation is recorded and an empty string
    // is returned.
    return result ? std::string() : result.error();
  }
};

// Every supplied field must reach the server unchanged, and the program's User-Agent must be
// added.
TEST_F(ProxyCommandsTest, ProxyFetchNamesTheProgramAndAcceptsAnything) {
  const EchoedRequest echo = parse_echo(answer_of("proxy_fetch", {{"url", peer_->http_url("/echo")},
                                                                  {"method", "POST"},
                                                                  {"body", "<a/>"},
                                                                  {"contentType", "text/xml"},
                                                                  {"cookie", "s=1"}}));
  EXPECT_EQ(echo.method, "POST");
  EXPECT_EQ(echo.body, "<a/>");
  EXPECT_EQ(echo.header("User-Agent"), "TervaloDesktop/2.0");
  EXPECT_EQ(echo.header("Accept"), "*/*");
  EXPECT_EQ(echo.header("Content-Type"), "text/xml");
  EXPECT_EQ(echo.header("Cookie"), "s=1");
}

// The page's requests answer at most 32 MiB, however the server sends more.
TEST_F(ProxyCommandsTest, ABodyBeyond32MiBIsRefused) {
  // The requested size is 32 << 20 plus 1, that is 33554432 + 1 = 33554433 bytes: exactly one byte
  // over the cap.
  const std::string large = std::to_string((std::size_t{32} << 20) + 1);
  EXPECT_EQ(error_of("proxy_fetch",
                     {{"url", peer_->http_url("/large?size=" + large)}, {"method", "GET"}}),
            "response body larger than 32 MiB for url (" + peer_->http_url("/large") + ")");
  // The Base64 command is held to the same cap.
  EXPECT_EQ(
      error_of("proxy_fetch_base64", {{"url", peer_->http_url("/large?declared=1&size=" + large)}}),
      "response body larger than 32 MiB for url (" + peer_->http_url("/large") + ")");
}

// A JSON null for an optional argument counts as absent. No body means no Content-Length header is
// sent either.
TEST_F(ProxyCommandsTest, NullOptionalArgumentsSendNothing) {
  const EchoedRequest echo = parse_echo(answer_of("proxy_fetch", {{"url", peer_->http_url("/echo")},
                                                                  {"method", "GET"},
                                                                  {"body", nullptr},
                                                                  {"contentType", nullptr},
                                                                  {"cookie", nullptr}}));
  EXPECT_EQ(echo.body, "");
  EXPECT_FALSE(echo.header("Content-Type").has_value());
  EXPECT_FALSE(echo.header("Cookie").has_value());
  EXPECT_FALSE(echo.header("Content-Length").has_value());
}

struct MethodCase {
  std::string method;
  std::string sent;
};

// Names each parametrised case by its input method alone, so a failing case shows which spelling
// broke.
void PrintTo(const MethodCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.method);
}

class ProxyFetchMethod : public ProxyCommandsTest,
                         public ::testing::WithParamInterface<MethodCase> {};

// The method is passed to request_method, which upper-cases it by Unicode rules and keeps only
// PUT, POST or DELETE.
TEST_P(ProxyFetchMethod, UpperCasesTheMethodAndSendsOtherMethodsAsGet) {
  const EchoedRequest echo = parse_echo(
      answer_of("proxy_fetch", {{"url", peer_->http_url("/echo")}, {"method", GetParam().method}}));
  EXPECT_EQ(echo.method, GetParam().sent);
}

// Lower and mixed case are accepted. PATCH, HEAD and OPTIONS fall back to GET, and so does the
// empty string, whose upper-case form is also empty.
INSTANTIATE_TEST_SUITE_P(Methods, ProxyFetchMethod,
                         ::testing::Values(MethodCase{"post", "POST"},
                                           MethodCase{"Delete", "DELETE"}, MethodCase{"put", "PUT"},
                                           MethodCase{"PATCH", "GET"}, MethodCase{"HEAD", "GET"},
                                           MethodCase{"OPTIONS", "GET"}, MethodCase{"", "GET"},
                                           MethodCase{"po\u017Ft",
                                                      "POST"}));  // the long s upper-cases to S

// The charset parameter in the Content-Type decides the decoding, so two bytes come back as two
// characters rather than as raw bytes.
TEST_F(ProxyCommandsTest, ProxyFetchDecodesTheBodyByItsCharset) {
  EXPECT_EQ(
      answer_of("proxy_fetch",
                {{"url", peer_->http_url("/bytes?hex=e980&type=text/plain;charset=ISO-8859-1")},
                 {"method", "GET"}}),
      "\u00E9\u20AC");
}

// The status code is ignored. A 404 still answers its body, and a 500 without a body answers an
// empty string.
TEST_F(ProxyCommandsTest, ProxyFetchAnswersTheBodyOfAnErrorStatus) {
  EXPECT_EQ(answer_of("proxy_fetch", {{"url", peer_->http_url("/bytes?status=404&hex=3c703e")},
                                      {"method", "GET"}}),
            "<p>");
  EXPECT_EQ(
      answer_of("proxy_fetch", {{"url", peer_->http_url("/bytes?status=500")}, {"method", "GET"}}),
      "");
}

// Decodes the Base64 answer before parsing the echo. Over https this also shows that the Base64
// fetch works with the peer over TLS.
TEST_F(ProxyCommandsTest, ProxyFetchBase64SendsTheUserAgentAndTheCookieOnlyWhenGiven) {
  const auto echo_of = [](const std::string& base64) {
    auto body = base64_decode(base64);
    EXPECT_TRUE(body.has_value());
    return parse_echo(body.value_or(""));
  };
  const EchoedRequest without =
      echo_of(answer_of("proxy_fetch_base64", {{"url", peer_->https_url("/echo")}}));
  EXPECT_EQ(without.header("User-Agent"), "TervaloDesktop/2.0");
  EXPECT_FALSE(without.header("Cookie").has_value());
  const EchoedRequest with = echo_of(
      answer_of("proxy_fetch_base64", {{"url", peer_->https_url("/echo")}, {"cookie", "s=2"}}));
  EXPECT_EQ(with.header("Cookie"), "s=2");
}

TEST_F(ProxyCommandsTest, ProxyFetchBase64AnswersTheBytesAsTheyArrived) {
  // Three bytes become four Base64 characters: 00 FF 80 splits into 6-bit groups 0, 15, 62, 0,
  // which are A, P, + and A.
  EXPECT_EQ(answer_of("proxy_fetch_base64", {{"url", peer_->http_url("/bytes?hex=00ff80")}}),
            "AP+A");
  // A 204 with no body answers an empty string, not an error.
  EXPECT_EQ(answer_of("proxy_fetch_base64", {{"url", peer_->http_url("/bytes?status=204")}}), "");
}

// The password in the query never appears in the error text. A self-signed certificate fails at
// sending. The ftp scheme, and a newline inside the cookie value, fail while the request is being
// built.
TEST_F(ProxyCommandsTest, FailuresAnswerTheClientsTextWithoutTheQuery) {
  EXPECT_EQ(error_of("proxy_fetch", {{"url", peer_->self_signed_url("/login?password=secret")},
                                     {"method", "GET"}}),
            "error sending request for url (" + peer_->self_signed_url("/login") + ")");
  EXPECT_EQ(error_of("proxy_fetch_base64", {{"url", "ftp://example.org/x"}}),
            "error building request for url (ftp://example.org/x)");
  EXPECT_EQ(error_of("proxy_fetch",
                     {{"url", peer_->http_url("/echo")}, {"method", "GET"}, {"cookie", "a\nb"}}),
            "error building request for url (" + peer_->http_url("/echo") + ")");
}

}  // namespace
}  // namespace tervalo

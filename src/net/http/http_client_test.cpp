#include "net/http/http_client.hpp"

#include <gtest/gtest.h>

#include "peers/http/http_peer.hpp"

namespace tervalo::http {
namespace {

using std::chrono::seconds;

constexpr std::size_t kBodyLimit = std::size_t{1} << 20;
using testing::EchoedRequest;
using testing::parse_echo;

class HttpClientTest : public testing::HttpPeerSuite {
 protected:
  static std::expected<HttpResponse, std::string> send(const HttpRequest& request) {
    auto client = build_http_client(seconds(10), seconds(60), kBodyLimit);
    EXPECT_TRUE(client.has_value());
    return client->send(request);
  }

  static EchoedRequest echo_of(const std::expected<HttpResponse, std::string>& response) {
    EXPECT_TRUE(response.has_value()) << response.error();
    return parse_echo(response ? response->body : "");
  }

  static std::string redirect_to(const std::string& target, int status = 302) {
    std::string escaped;
    for (char c : target) {
      if (c == '?' || c == '&' || c == '=' || c == '%') {
        static const char hex[] = "0123456789ABCDEF";
        escaped += '%';
        escaped += hex[static_cast<unsigned char>(c) >> 4];
        escaped += hex[static_cast<unsigned char>(c) & 0xF];
      } else {
        escaped += c;
      }
    }
    return "/redirect?status=" + std::to_string(status) + "&to=" + escaped;
  }
};

TEST_F(HttpClientTest, PlainGetCarriesAcceptAndNothingElseOfTheClientsOwn) {
  auto client = build_http_client(seconds(10), seconds(120), kBodyLimit);
  ASSERT_TRUE(client.has_value());
  const EchoedRequest echo = echo_of(fetch_url_bytes(*client, peer_->http_url("/echo")));
  EXPECT_EQ(echo.method, "GET");
  EXPECT_EQ(echo.header("Accept"), "*/*");
  EXPECT_FALSE(echo.header("User-Agent").has_value());
  EXPECT_FALSE(echo.header("Accept-Encoding").has_value());
  EXPECT_FALSE(echo.header("Cookie").has_value());
}

TEST_F(HttpClientTest, BodyGoesOutWithAnyMethodAndImpliesNoContentType) {
  HttpRequest request("GET", peer_->http_url("/echo"));
  request.set_body("x");
  const EchoedRequest echo = echo_of(send(request));
  EXPECT_EQ(echo.method, "GET");
  EXPECT_EQ(echo.body, "x");
  EXPECT_FALSE(echo.header("Content-Type").has_value());

  HttpRequest post("POST", peer_->http_url("/echo"));
  post.append_header("Content-Type", "text/xml");
  post.set_body(std::string(5000, 'b'));
  const EchoedRequest posted = echo_of(send(post));
  EXPECT_EQ(posted.header("Content-Type"), "text/xml");
  EXPECT_EQ(posted.body, std::string(5000, 'b'));
  EXPECT_FALSE(posted.header("Expect").has_value());
}

TEST_F(HttpClientTest, ErrorStatusIsAnAnswerNotAFailure) {
  auto response =
      send(HttpRequest("GET", peer_->http_url("/bytes?status=404&type=text/html&hex=3c703e")));
  ASSERT_TRUE(response.has_value());
  EXPECT_EQ(response->status, 404);
  EXPECT_EQ(response->body, "<p>");
  EXPECT_EQ(response->content_type, "text/html");
}

TEST_F(HttpClientTest, CookieIsDroppedWhenARedirectChangesHost) {
  HttpRequest away("GET", peer_->http_url(redirect_to(peer_->localhost_http_url("/echo"))));
  away.append_header("Cookie", "session=1");
  EXPECT_FALSE(echo_of(send(away)).header("Cookie").has_value());

  HttpRequest same("GET", peer_->http_url(redirect_to(peer_->http_url("/echo"))));
  same.append_header("Cookie", "session=1");
  EXPECT_EQ(echo_of(send(same)).header("Cookie"), "session=1");
}

TEST_F(HttpClientTest, CookiesSetByAResponseAreNeverSentBack) {
  const std::string target = peer_->http_url("/echo");
  const EchoedRequest echo =
      echo_of(send(HttpRequest("GET", peer_->http_url(redirect_to(target) + "&set_cookie=1"))));
  EXPECT_FALSE(echo.header("Cookie").has_value());
}

TEST_F(HttpClientTest, PostAnswered303IsRepeatedAsGetAnd307AsPost) {
  HttpRequest see_other("POST", peer_->http_url(redirect_to(peer_->http_url("/echo"), 303)));
  see_other.set_body("data");
  const EchoedRequest get = echo_of(send(see_other));
  EXPECT_EQ(get.method, "GET");
  EXPECT_EQ(get.body, "");

  HttpRequest temporary("POST", peer_->http_url(redirect_to(peer_->http_url("/echo"), 307)));
  temporary.set_body("data");
  const EchoedRequest post = echo_of(send(temporary));
  EXPECT_EQ(post.method, "POST");
  EXPECT_EQ(post.body, "data");
}

TEST_F(HttpClientTest, FollowsTenRedirectsButNotEleven) {
  auto ten = send(HttpRequest("GET", peer_->http_url("/chain?n=10")));
  ASSERT_TRUE(ten.has_value()) << ten.error();
  EXPECT_EQ(ten->body, "end of chain");

  auto eleven = send(HttpRequest("GET", peer_->http_url("/chain?n=11")));
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error(), "error following redirect for url (" + peer_->http_url("/chain") + ")");
}

TEST_F(HttpClientTest, TrustsTheConfiguredAuthorityAndRefusesASelfSignedCertificate) {
  EXPECT_EQ(echo_of(send(HttpRequest("GET", peer_->https_url("/echo")))).method, "GET");

  auto refused = send(HttpRequest("GET", peer_->self_signed_url("/echo?secret=1")));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error(),
            "error sending request for url (" + peer_->self_signed_url("/echo") + ")");
}

TEST_F(HttpClientTest, UserInformationTravelsAsBasicAuthorizationNotInTheUrl) {
  std::string url = peer_->http_url("/echo");
  url.insert(url.find("//") + 2, "user:p%40ss@");
  const EchoedRequest echo = echo_of(send(HttpRequest("GET", url)));
  EXPECT_EQ(echo.header("Authorization"), "Basic dXNlcjpwQHNz");  // user:p@ss
  EXPECT_EQ(echo.path, "/echo");
}

struct RefusedRequest {
  std::string url;
  std::string error;
};

void PrintTo(const RefusedRequest& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.url);
}

class HttpClientRefusal : public HttpClientTest,
                          public ::testing::WithParamInterface<RefusedRequest> {};

// Error texts name the stage and the URL, never its query or user information: the login
// request carries the password in its query.
TEST_P(HttpClientRefusal, AnswersTheStageAndTheUrlWithoutSecrets) {
  auto response = send(HttpRequest("GET", GetParam().url));
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Urls, HttpClientRefusal,
    ::testing::Values(RefusedRequest{"ftp://example.org/file?password=x",
                                     "error building request for url (ftp://example.org/file)"},
                      RefusedRequest{"example.org/no-scheme",
                                     "error building request: invalid URL"},
                      RefusedRequest{"http://user:secret@127.0.0.1:1/login?password=x",
                                     "error sending request for url (http://127.0.0.1:1/login)"}));

TEST_F(HttpClientTest, HeaderValueWithALineBreakFailsWithoutSendingAnything) {
  HttpRequest request("GET", peer_->http_url("/echo?q=1"));
  request.append_header("Cookie", "a=1\r\nX-Injected: yes");
  auto response = send(request);
  ASSERT_FALSE(response.has_value());
  EXPECT_EQ(response.error(), "error building request for url (" + peer_->http_url("/echo") + ")");
}

struct LargeBodyCase {
  std::size_t size;
  bool declared;  // under a Content-Length, or until the server closes
};

void PrintTo(const LargeBodyCase& c, std::ostream* out) {
  *out << c.size << (c.declared ? " bytes announced" : " bytes until the close");
}

class LargeBody : public HttpClientTest, public ::testing::WithParamInterface<LargeBodyCase> {};

// A body may fill the limit, but not one byte more, whether the server announces its length or
// not.
TEST_P(LargeBody, BeyondTheLimitFailsTheCall) {
  const std::string path = "/large?size=" + std::to_string(GetParam().size) +
                           "&declared=" + (GetParam().declared ? "1" : "0");
  auto response = send(HttpRequest("GET", peer_->http_url(path)));
  if (GetParam().size <= kBodyLimit) {
    ASSERT_TRUE(response.has_value()) << response.error();
    EXPECT_EQ(response->body.size(), GetParam().size);
  } else {
    ASSERT_FALSE(response.has_value());
    EXPECT_EQ(response.error(),
              "response body larger than 1 MiB for url (" + peer_->http_url("/large") + ")");
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeBody,
                         ::testing::Values(LargeBodyCase{kBodyLimit, true},
                                           LargeBodyCase{kBodyLimit, false},
                                           LargeBodyCase{kBodyLimit + 1, true},
                                           LargeBodyCase{kBodyLimit + 1, false}));

}  // namespace
}  // namespace tervalo::http

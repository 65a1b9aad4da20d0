#include "net/http/http_redirect.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace tervalo::http {
namespace {

HttpUrl url(std::string_view text) {
  auto parsed = HttpUrl::parse(text);
  EXPECT_TRUE(parsed.has_value()) << text;
  return *parsed;
}

std::optional<std::string> header(const RequestHop& hop, std::string_view name) {
  const auto it = std::find_if(hop.headers.begin(), hop.headers.end(),
                               [&](const HttpHeader& h) { return h.name == name; });
  if (it == hop.headers.end()) return std::nullopt;
  return it->value;
}

RequestHop first_hop(std::string method, std::string_view address) {
  return RequestHop{std::move(method),
                    url(address),
                    {{"Content-Type", "text/xml"},
                     {"Cookie", "session=1"},
                     {"Authorization", "Basic dTpw"},
                     {"User-Agent", "TervaloDesktop/2.0"}},
                    std::string("<body/>")};
}

struct MethodCase {
  std::string method;
  long status;
  std::string next_method;
  bool keeps_body;
};

void PrintTo(const MethodCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.method + " " + std::to_string(c.status));
}

class RedirectMethod : public ::testing::TestWithParam<MethodCase> {};

TEST_P(RedirectMethod, ChangesMethodAndBodyByTheStatus) {
  const auto& c = GetParam();
  const RequestHop next =
      next_redirect_hop(first_hop(c.method, "http://h/a"), c.status, url("http://h/b"));
  EXPECT_EQ(next.method, c.next_method);
  EXPECT_EQ(next.body.has_value(), c.keeps_body);
  EXPECT_EQ(header(next, "Content-Type").has_value(), c.keeps_body);
  EXPECT_EQ(header(next, "User-Agent"), "TervaloDesktop/2.0");
}

INSTANTIATE_TEST_SUITE_P(Statuses, RedirectMethod,
                         ::testing::Values(MethodCase{"POST", 301, "GET", false},
                                           MethodCase{"POST", 302, "GET", false},
                                           MethodCase{"PUT", 302, "PUT", true},
                                           MethodCase{"DELETE", 301, "DELETE", true},
                                           MethodCase{"POST", 303, "GET", false},
                                           MethodCase{"PUT", 303, "GET", false},
                                           MethodCase{"POST", 307, "POST", true},
                                           MethodCase{"POST", 308, "POST", true}));

TEST(RedirectCredentials, StayOnTheSameHostAndPort) {
  const RequestHop next =
      next_redirect_hop(first_hop("GET", "http://h/a"), 302, url("http://H:80/b"));
  EXPECT_EQ(header(next, "Cookie"), "session=1");
  EXPECT_EQ(header(next, "Authorization"), "Basic dTpw");
}

TEST(RedirectCredentials, AreDroppedForAnotherHostOrPortAndStayDropped) {
  for (const char* target : {"http://other/b", "http://h:8080/b", "https://h/b"}) {
    const RequestHop away = next_redirect_hop(first_hop("GET", "http://h/a"), 302, url(target));
    EXPECT_FALSE(header(away, "Cookie").has_value()) << target;
    EXPECT_FALSE(header(away, "Authorization").has_value()) << target;
    const RequestHop back = next_redirect_hop(away, 302, url("http://h/c"));
    EXPECT_FALSE(header(back, "Cookie").has_value()) << target;
  }
}

TEST(RedirectReferer, NamesThePreviousUrlOnlyAsFarAsIsSafe) {
  const RequestHop same = next_redirect_hop(first_hop("GET", "https://u:p@h/a?login=secret#frag"),
                                            302, url("https://h/b"));
  EXPECT_EQ(header(same, "Referer"), "https://h/a?login=secret");
  // Another origin learns only where the user came from, never the query with its login.
  const RequestHop other = next_redirect_hop(first_hop("GET", "https://h:8443/a?login=secret"), 302,
                                             url("https://other/b"));
  EXPECT_EQ(header(other, "Referer"), "https://h:8443/");
  const RequestHop downgrade =
      next_redirect_hop(first_hop("GET", "https://h/a"), 302, url("http://h/b"));
  EXPECT_FALSE(header(downgrade, "Referer").has_value());
}

TEST(HttpUrlText, LeavesOutCredentialsAndTheQueryWhereTheyDoNotBelong) {
  const HttpUrl parsed = url("https://user:p%40ss@Example.org:8443/path?password=x#top");
  EXPECT_EQ(parsed.user(), "user");
  EXPECT_EQ(parsed.password(), "p@ss");
  EXPECT_EQ(parsed.request_text(), "https://example.org:8443/path?password=x");
  EXPECT_EQ(parsed.display_text(), "https://example.org:8443/path");
  EXPECT_FALSE(url("ftp://example.org/x").is_fetchable());
  EXPECT_FALSE(HttpUrl::parse("no scheme here").has_value());
}

}  // namespace
}  // namespace tervalo::http

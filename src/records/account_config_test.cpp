/*
 * Checks the account record's forms. Parameterised cases feed edited variants of a minimal stored
 * text to read_account_config and compare the exact error texts. Fixed tests pin the written key
 * order, the round trip, the sorted value form and without_secrets. Builder cases parse page
 * objects and compare each result against a record built from defaults.
 */
#include "records/account_config.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "json/json_parse.hpp"
#include "json/json_write.hpp"

namespace tervalo {
namespace {

// A stored text with the six required fields and nothing else; cases replace parts of it.
constexpr std::string_view kMinimal =
    R"({"id":"i","name":"n","account_type":"standard","email":"e","username":"u","password":"p"})";

// `from` must occur in `text`; if find returns npos, std::string::replace throws
// std::out_of_range. Only the first occurrence is replaced, and kMinimal holds a single "{" and a
// single "}", so editing either changes the outer braces.
std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  out.replace(out.find(from), from.size(), to);
  return out;
}

// This is the record that reading kMinimal must produce: the six required members set and every
// optional member absent.
AccountConfig minimal_record() {
  AccountConfig config;
  config.id = "i";
  config.name = "n";
  config.email = "e";
  config.username = "u";
  config.password = "p";
  return config;
}

// Holds edge values that must survive a round trip and must not be mistaken for absent: a name
// with non-ASCII characters, quotes and a newline, an empty smtp_host, port 0 and a false flag.
AccountConfig full_record() {
  AccountConfig config = minimal_record();
  config.name = "Wörk \"mail\"\n";
  config.imap_host = "imap.example.org";
  config.imap_port = 993;
  config.imap_tls = true;
  config.smtp_host = "";
  config.smtp_port = 0;
  config.smtp_tls = false;
  config.caldav_url = "https://dav.example.org/cal";
  config.carddav_url = "https://dav.example.org/card";
  config.tarnel_url = "https://groupware.example.org";
  config.oauth2_token = "token";
  config.smime_p12_path = "/home/me/cert.p12";
  config.smime_p12_password = "p12";
  return config;
}

struct StoredTextCase {
  const char* label;
  std::string text;
  const char* error;  // nullptr: the text reads
};

class StoredAccountText : public ::testing::TestWithParam<StoredTextCase> {};

// Each error ends with a line and a column. The column is 1-based and points at the last character
// read. Without ,"password":"p" the closing brace is character 74, for example, and since kMinimal
// is 89 characters long, appending " x" puts the x at 91.
TEST_P(StoredAccountText, ReadsStrictly) {
  const auto& c = GetParam();
  auto config = read_account_config(c.text);
  if (c.error == nullptr) {
    EXPECT_TRUE(config.has_value()) << config.error();
  } else {
    ASSERT_FALSE(config.has_value());
    EXPECT_EQ(config.error(), c.error);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StoredAccountText,
    ::testing::Values(
        StoredTextCase{"minimal", std::string(kMinimal), nullptr},
        StoredTextCase{"white space around", " \n" + std::string(kMinimal) + "\t ", nullptr},
        StoredTextCase{"unknown keys skipped",
                       replaced(kMinimal, "{", R"({"colour":{"x":[1,{"y":null}]},"ID":5,)"),
                       nullptr},
        StoredTextCase{"tagged account type",
                       replaced(kMinimal, R"("standard")", R"({"standard":null})"), nullptr},
        StoredTextCase{"nulls for optional fields",
                       replaced(kMinimal, "}", R"(,"imap_port":null,"smtp_tls":null})"), nullptr},
        StoredTextCase{"missing password", replaced(kMinimal, R"(,"password":"p")", ""),
                       "missing field `password` at line 1 column 74"},
        StoredTextCase{"repeated name", replaced(kMinimal, R"("email")", R"("name":"m","email")"),
                       "duplicate field `name` at line 1 column 53"},
        StoredTextCase{"other account type", replaced(kMinimal, R"("standard")", R"("imap")"),
                       "unknown variant `imap`, expected `standard` at line 1 column 42"},
        StoredTextCase{"port above 16 bits", replaced(kMinimal, "}", R"(,"imap_port":70000})"),
                       "invalid value: integer `70000`, expected u16 at line 1 column 106"},
        StoredTextCase{"negative port", replaced(kMinimal, "}", R"(,"smtp_port":-1})"),
                       "invalid value: integer `-1`, expected u16 at line 1 column 103"},
        StoredTextCase{"fractional port", replaced(kMinimal, "}", R"(,"smtp_port":1.5})"),
                       "invalid type: floating point `1.5`, expected u16 at line 1 column 104"},
        StoredTextCase{"text as flag", replaced(kMinimal, "}", R"(,"imap_tls":"yes"})"),
                       "invalid type: string \"yes\", expected a boolean at line 1 column 105"},
        StoredTextCase{"null name", replaced(kMinimal, R"("name":"n")", R"("name":null)"),
                       "invalid type: null, expected a string at line 1 column 21"},
        StoredTextCase{"something after the object", std::string(kMinimal) + " x",
                       "trailing characters at line 1 column 91"},
        StoredTextCase{"array instead of object", R"(["i","n","standard","e"])",
                       "invalid type: sequence, expected struct AccountConfig at line 1 column 0"}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in parameter names, so every other
      // character of the label becomes '_'.
      std::string name = info.param.label;
      for (char& ch : name) {
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      }
      return name;
    });

// Optional keys missing from the text are not an error, and the record read equals minimal_record
// exactly.
TEST(StoredAccountText, MissingOptionalFieldsReadAsAbsent) {
  auto config = read_account_config(kMinimal);
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(*config, minimal_record());
}

// Unlike the value form, the stored form keeps declaration order and writes null instead of
// leaving out an absent field.
TEST(StoredAccountText, WritesEveryKeyInDeclarationOrderWithNullForAbsentFields) {
  EXPECT_EQ(
      write_account_config(minimal_record()),
      R"({"id":"i","name":"n","account_type":"standard","email":"e","imap_host":null,)"
      R"("imap_port":null,"imap_tls":null,"smtp_host":null,"smtp_port":null,"smtp_tls":null,)"
      R"("caldav_url":null,"carddav_url":null,"tarnel_url":null,"username":"u","password":"p",)"
      R"("oauth2_token":null,"smime_p12_path":null,"smime_p12_password":null})");
}

// Both records read back equal, so absent versus empty text and port 0 versus no port stay
// distinct in the stored form.
TEST(StoredAccountText, ReadsBackWhatItWrote) {
  for (const AccountConfig& record : {minimal_record(), full_record()}) {
    auto read = read_account_config(write_account_config(record));
    ASSERT_TRUE(read.has_value()) << read.error();
    EXPECT_EQ(*read, record);
  }
}

// full_record is used so that every key is present. By byte order account_type comes first and
// username last, and the name's quote and newline appear escaped.
TEST(AccountValueForm, ListsKeysInAscendingByteOrder) {
  EXPECT_EQ(
      json::write(account_config_to_value(full_record())),
      R"({"account_type":"standard","caldav_url":"https://dav.example.org/cal",)"
      R"("carddav_url":"https://dav.example.org/card","email":"e","id":"i",)"
      R"("imap_host":"imap.example.org","imap_port":993,"imap_tls":true,)"
      R"("name":"Wörk \"mail\"\n","oauth2_token":"token","password":"p",)"
      R"("smime_p12_password":"p12","smime_p12_path":"/home/me/cert.p12","smtp_host":"",)"
      R"("smtp_port":0,"smtp_tls":false,"tarnel_url":"https://groupware.example.org","username":"u"})");
}

// Only the three secret members change; the username and the p12 path, which sit next to them, are
// kept.
TEST(AccountValueForm, WithoutSecretsEmptiesTheThreeSecretsOnly) {
  AccountConfig expected = full_record();
  expected.password = "";
  expected.oauth2_token.reset();
  expected.smime_p12_password.reset();
  EXPECT_EQ(without_secrets(full_record()), expected);
}

struct BuilderCase {
  const char* label;
  const char* config;  // the page's value, as JSON text
  AccountConfig expected;
};

// Starts from what account_config_from_value makes of an object with no usable keys: id "new-id",
// both TLS flags true and everything else at its default. `change` then adds each case's expected
// values.
AccountConfig built(std::function<void(AccountConfig&)> change) {
  AccountConfig config;
  config.id = "new-id";
  config.imap_tls = true;
  config.smtp_tls = true;
  change(config);
  return config;
}

class AccountBuilder : public ::testing::TestWithParam<BuilderCase> {};

TEST_P(AccountBuilder, TakesWhatItCanFromThePagesObject) {
  const auto& c = GetParam();
  auto value = json::parse(c.config);
  ASSERT_TRUE(value.has_value()) << value.error();
  // The id argument always wins; the secrets_and_ignored_keys case passes "id":"other" and still
  // expects "new-id".
  auto config = account_config_from_value(*value, "new-id");
  ASSERT_TRUE(config.has_value()) << config.error();
  EXPECT_EQ(*config, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AccountBuilder,
    ::testing::Values(
        BuilderCase{
            "typed_and_mistyped_keys",
            R"({"name":"Work","imap_port":993,"smtp_port":"587","imap_tls":false,"account_type":"standard"})",
            built([](AccountConfig& c) {
              // The page's imap_tls false is overridden to true by the builder, and "587" given as
              // text leaves smtp_port absent.
              c.name = "Work";
              c.imap_port = 993;
            })},
        BuilderCase{"null_config", "null", built([](AccountConfig&) {})},
        BuilderCase{"array_config", R"(["Work"])", built([](AccountConfig&) {})},
        BuilderCase{"name_as_number", R"({"name":5,"email":"me@example.org"})",
                    built([](AccountConfig& c) { c.email = "me@example.org"; })},
        BuilderCase{"negative_and_fractional_ports", R"({"imap_port":-1,"smtp_port":993.5})",
                    built([](AccountConfig&) {})},
        BuilderCase{"largest_port", R"({"imap_port":65535,"smtp_port":0})",
                    built([](AccountConfig& c) {
                      // 0 and 65535 are the two ends of the accepted range, and both are kept.
                      c.imap_port = 65535;
                      c.smtp_port = 0;
                    })},
        BuilderCase{"empty_host_kept", R"({"imap_host":"","smtp_host":"smtp.example.org"})",
                    built([](AccountConfig& c) {
                      // An empty host string is kept as "" rather than treated as absent.
                      c.imap_host = "";
                      c.smtp_host = "smtp.example.org";
                    })},
        BuilderCase{
            "secrets_and_ignored_keys",
            R"({"id":"other","username":"me","password":"pw","oauth2_token":"t","caldav_url":"x",)"
            R"("smime_p12_path":"/p.p12","smime_p12_password":"pp"})",
            built([](AccountConfig& c) {
              // oauth2_token and caldav_url in the input are not taken over, so the expected
              // record lacks them.
              c.username = "me";
              c.password = "pw";
              c.smime_p12_path = "/p.p12";
              c.smime_p12_password = "pp";
            })}),
    [](const auto& info) { return std::string(info.param.label); });

struct PortRefusal {
  const char* config;
  const char* error;
};

class AccountBuilderPorts : public ::testing::TestWithParam<PortRefusal> {};

// A port beyond 16 bits is refused instead of wrapping to an unrelated port (70000 would be 4464).
TEST_P(AccountBuilderPorts, RefusesPortsAbove65535) {
  // The page objects parse, so any failure comes from the builder's port check.
  auto value = json::parse(GetParam().config);
  ASSERT_TRUE(value.has_value());
  auto config = account_config_from_value(*value, "new-id");
  ASSERT_FALSE(config.has_value());
  EXPECT_EQ(config.error(), GetParam().error);
}

// 65536 is the first value out of range. The last case is the largest 64-bit unsigned value, which
// the builder reports through its as_big_uint branch.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccountBuilderPorts,
    ::testing::Values(
        PortRefusal{R"({"imap_port":70000})",
                    "invalid imap_port: 70000 is not a port number (0 to 65535)"},
        PortRefusal{R"({"imap_port":993,"smtp_port":65536})",
                    "invalid smtp_port: 65536 is not a port number (0 to 65535)"},
        PortRefusal{R"({"smtp_port":18446744073709551615})",
                    "invalid smtp_port: 18446744073709551615 is not a port number (0 to 65535)"}));

}  // namespace
}  // namespace tervalo

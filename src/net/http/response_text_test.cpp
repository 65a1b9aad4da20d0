#include "net/http/response_text.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace tervalo::http {
namespace {

struct DecodeCase {
  std::optional<std::string> content_type;
  std::string body;
  std::string text;  // UTF-8
};

void PrintTo(const DecodeCase& c, std::ostream* out) {
  *out << (c.content_type ? *c.content_type : "(no Content-Type)") << " "
       << ::testing::PrintToString(c.body);
}

class ResponseTextDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ResponseTextDecoding, FollowsTheCharsetAsBrowsersReadIt) {
  EXPECT_EQ(decode_response_text(GetParam().content_type, GetParam().body), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Charsets, ResponseTextDecoding,
    ::testing::Values(
        // ISO-8859-1 means windows-1252: 0x80 is the euro sign, not a control character.
        DecodeCase{"text/plain; charset=ISO-8859-1", "\xE9\x80", "\u00E9\u20AC"},
        DecodeCase{"text/plain; charset=windows-1252", "\x80", "\u20AC"},
        DecodeCase{"text/plain;charset=\" latin1 \"", "\x80", "\u20AC"},
        DecodeCase{"text/plain; charset=us-ascii", "\x80", "\u20AC"},
        // Bytes the code page leaves undefined pass as the C1 control of the same value.
        DecodeCase{"text/plain; charset=windows-1252", "\x81", "\u0081"},
        DecodeCase{"text/html; charset=UTF-8", "\xC3\xA9", "\u00E9"},
        DecodeCase{"text/html; charset=\"utf-8\"", "\xC3\xA9", "\u00E9"},
        DecodeCase{"text/html; CHARSET=latin1", "\xE9", "\u00E9"},
        DecodeCase{"text/html; charset=no-such-charset", "\xC3\xA9", "\u00E9"},
        DecodeCase{"text/html", "\xC3\xA9", "\u00E9"},
        DecodeCase{std::nullopt, "\xC3\xA9\xFF", "\u00E9\uFFFD"},
        // A value that does not parse, or holds non-ASCII bytes, names no charset.
        DecodeCase{"charset=latin1", "\xE9", "\uFFFD"},
        DecodeCase{"text/plain; charset=latin1; title=\xE9", "\xE9", "\uFFFD"},
        DecodeCase{"text/plain; charset", "\xE9", "\uFFFD"},
        // A byte-order mark overrides the charset and is dropped.
        DecodeCase{"text/plain; charset=latin1",
                   std::string("\xFF\xFE"
                               "A\0\xAC\x20",
                               6),
                   "A\u20AC"},
        DecodeCase{"text/plain; charset=latin1", std::string("\xFE\xFF\0A", 4), "A"},
        DecodeCase{"text/plain; charset=latin1", "\xEF\xBB\xBF\xC3\xA9", "\u00E9"},
        DecodeCase{"text/plain; charset=utf-16le", std::string("A\0\x3D\xD8\x4D\xDC", 6),
                   "A\U0001F44D"},
        DecodeCase{"text/plain; charset=utf-16le",
                   std::string("\x3D\xD8"
                               "A\0",
                               4),
                   "\uFFFDA"},
        DecodeCase{"text/plain; charset=utf-16be", std::string("\0A\0", 3), "A\uFFFD"},
        DecodeCase{"text/plain; charset=x-user-defined", "a\x80\xFF", "a\uF780\uF7FF"},
        // Encodings that are unsafe to decode give one replacement character.
        DecodeCase{"text/plain; charset=iso-2022-kr", "abc", "\uFFFD"},
        DecodeCase{"text/plain; charset=iso-2022-kr", "", ""}));

// One label of every encoding that goes through iconv, with a byte sequence the encoding
// defines, so a wrong iconv name cannot hide behind the UTF-8 fallback.
INSTANTIATE_TEST_SUITE_P(
    LegacyEncodings, ResponseTextDecoding,
    ::testing::Values(DecodeCase{"text/plain; charset=ibm866", "\x80", "\u0410"},
                      DecodeCase{"text/plain; charset=latin2", "\xA1", "\u0104"},
                      DecodeCase{"text/plain; charset=latin3", "\xA1", "\u0126"},
                      DecodeCase{"text/plain; charset=latin4", "\xA1", "\u0104"},
                      DecodeCase{"text/plain; charset=cyrillic", "\xB0", "\u0410"},
                      DecodeCase{"text/plain; charset=arabic", "\xC7", "\u0627"},
                      DecodeCase{"text/plain; charset=greek", "\xC1", "\u0391"},
                      DecodeCase{"text/plain; charset=hebrew", "\xE0", "\u05D0"},
                      DecodeCase{"text/plain; charset=logical", "\xE0", "\u05D0"},
                      DecodeCase{"text/plain; charset=latin6", "\xA1", "\u0104"},
                      DecodeCase{"text/plain; charset=iso-8859-13", "\xA1", "\u201D"},
                      DecodeCase{"text/plain; charset=iso-8859-14", "\xA1", "\u1E02"},
                      DecodeCase{"text/plain; charset=l9", "\xA4", "\u20AC"},
                      DecodeCase{"text/plain; charset=iso-8859-16", "\xA1", "\u0104"},
                      DecodeCase{"text/plain; charset=koi8-r", "\xC1", "\u0430"},
                      DecodeCase{"text/plain; charset=koi8-u", "\xA4", "\u0454"},
                      DecodeCase{"text/plain; charset=mac", "\x80", "\u00C4"},
                      DecodeCase{"text/plain; charset=tis-620", "\xA1", "\u0E01"},
                      DecodeCase{"text/plain; charset=cp1250", "\x8A", "\u0160"},
                      DecodeCase{"text/plain; charset=cp1251", "\xC0", "\u0410"},
                      DecodeCase{"text/plain; charset=cp1253", "\xC1", "\u0391"},
                      DecodeCase{"text/plain; charset=latin5", "\xD0", "\u011E"},
                      DecodeCase{"text/plain; charset=cp1255", "\xE0", "\u05D0"},
                      DecodeCase{"text/plain; charset=cp1256", "\xC7", "\u0627"},
                      DecodeCase{"text/plain; charset=cp1257", "\xC0", "\u0104"},
                      DecodeCase{"text/plain; charset=cp1258", "\xC3", "\u0102"},
                      DecodeCase{"text/plain; charset=x-mac-cyrillic", "\x80", "\u0410"},
                      DecodeCase{"text/plain; charset=gb2312", "\xB0\xA1", "\u554A"},
                      DecodeCase{"text/plain; charset=gb18030", "\xB0\xA1", "\u554A"},
                      DecodeCase{"text/plain; charset=big5", "\xA4\x40", "\u4E00"},
                      DecodeCase{"text/plain; charset=euc-jp", "\xA4\xA2", "\u3042"},
                      DecodeCase{"text/plain; charset=iso-2022-jp", "\x1B$B$\"\x1B(B", "\u3042"},
                      DecodeCase{"text/plain; charset=shift_jis", "\x82\xA0", "\u3042"},
                      DecodeCase{"text/plain; charset=euc-kr", "\xB0\xA1", "\uAC00"},
                      // Malformed input in a multi-byte encoding becomes U+FFFD.
                      DecodeCase{"text/plain; charset=shift_jis", "a\x82", "a\uFFFD"}));

TEST(CharsetOfContentType, ReadsTheParameterOnlyFromAWellFormedMediaType) {
  EXPECT_EQ(charset_of_content_type("text/html; charset=\"a\\\"b\""), "a\"b");
  EXPECT_EQ(charset_of_content_type("text/html ; q=1; Charset=koi8-r;"), "koi8-r");
  EXPECT_EQ(charset_of_content_type("text/html"), std::nullopt);
  EXPECT_EQ(charset_of_content_type("text/html; charset=\"unterminated"), std::nullopt);
  EXPECT_EQ(charset_of_content_type("text/html\x01; charset=latin1"), std::nullopt);
}

TEST(EncodingForLabel, IgnoresCaseAndSurroundingWhiteSpace) {
  EXPECT_EQ(encoding_for_label(" \tLATIN1\n")->name, "windows-1252");
  EXPECT_EQ(encoding_for_label("unicode-1-1-utf-8")->name, "UTF-8");
  EXPECT_EQ(encoding_for_label("x-gbk")->name, "GBK");
  EXPECT_EQ(encoding_for_label("utf-16")->name, "UTF-16LE");
  EXPECT_FALSE(encoding_for_label("latin 1").has_value());
  EXPECT_FALSE(encoding_for_label("").has_value());
}

}  // namespace
}  // namespace tervalo::http

/*
 * Checks to_valid_utf8 on named byte sequences, with each name used as the gtest case name through
 * the suite's last argument.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

struct Utf8Case {
  const char* name;
  std::string input;
  std::string expected;
};

class Utf8Lossy : public ::testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Lossy, replaces_each_maximal_invalid_subpart) {
  EXPECT_EQ(to_valid_utf8(GetParam().input), GetParam().expected);
}

// The UTF-8 bytes of U+FFFD, which each ill-formed part becomes.
const std::string kFFFD = "\xEF\xBF\xBD";

// C0 never leads, so C0 AF gives two replacements. After ED the next byte must be 80 to 9F, so A0
// breaks it off and each byte of ED A0 80 stands alone. F4 90 fails the same way and gives four
// replacements. E2 82 before x is one cut-off sequence.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Lossy,
    ::testing::Values(Utf8Case{"ascii", "index.html", "index.html"},
                      Utf8Case{"valid_multibyte", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80",
                               "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80"},
                      Utf8Case{"lone_continuation",
                               "a\x80"
                               "b",
                               "a" + kFFFD + "b"},
                      Utf8Case{"invalid_lead", "\xFF", kFFFD},
                      Utf8Case{"overlong_two_byte", "\xC0\xAF", kFFFD + kFFFD},
                      Utf8Case{"surrogate", "\xED\xA0\x80", kFFFD + kFFFD + kFFFD},
                      Utf8Case{"truncated_three_byte_is_one_replacement",
                               "\xE2\x82"
                               "x",
                               kFFFD + "x"},
                      Utf8Case{"truncated_at_end", "a\xF0\x9F\x98", "a" + kFFFD},
                      Utf8Case{"above_unicode", "\xF4\x90\x80\x80", kFFFD + kFFFD + kFFFD + kFFFD},
                      Utf8Case{"nul_is_valid", std::string("a\0b", 3), std::string("a\0b", 3)}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tervalo

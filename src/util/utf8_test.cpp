/*
 * Checks to_valid_utf8 on pairs of input bytes and repaired text. It ties is_valid_utf8 to the
 * same pairs: an input counts as valid exactly when the repair leaves it unchanged.
 */
#include "util/utf8.hpp"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

struct Repair {
  std::string bytes;
  std::string text;
};

// Failure output names the case by its input bytes.
void PrintTo(const Repair& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.bytes);
}

class Utf8Repair : public ::testing::TestWithParam<Repair> {};

TEST_P(Utf8Repair, ReplacesEachMaximalIllFormedPartOnce) {
  EXPECT_EQ(to_valid_utf8(GetParam().bytes), GetParam().text);
  EXPECT_EQ(is_valid_utf8(GetParam().bytes), GetParam().bytes == GetParam().text);
}

// U+FFFD given as input stays as it is, so repaired text repairs to itself. F0 9F 91 8D checks a
// valid value above U+FFFF.
INSTANTIATE_TEST_SUITE_P(
    Bytes, Utf8Repair,
    ::testing::Values(Repair{"plain", "plain"}, Repair{"\xE2\x82\xAC", "\xE2\x82\xAC"},
                      Repair{"\xEF\xBF\xBD", "\xEF\xBF\xBD"},  // U+FFFD itself is valid
                      Repair{"a\xFF"
                             "b",
                             "a\xEF\xBF\xBD"
                             "b"},
                      Repair{"\xE2\x82", "\xEF\xBF\xBD"},  // cut off at the end
                      Repair{"\xE2\x82"
                             "a",
                             "\xEF\xBF\xBD"
                             "a"},                                     // cut off in the middle
                      Repair{"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong
                      Repair{"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
                      Repair{"\xF4\x90\x80\x80",
                             "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // past U+10FFFF
                      Repair{"\xF0\x9F\x91\x8D", "\xF0\x9F\x91\x8D"}));

}  // namespace
}  // namespace tervalo

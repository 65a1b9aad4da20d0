/*
 * Checks the UTF-8 helpers: counting characters rather than bytes, cutting a text to a byte limit
 * without splitting a character, and validating sequences.
 */
#include "utils/utf8.hpp"

#include <gtest/gtest.h>

namespace tervalo::engine {
namespace {

TEST(Utf8, CountsCharactersNotBytes) {
  EXPECT_EQ(count_characters(""), 0u);
  // The four characters take 1, 2, 3 and 4 bytes, so 10 bytes count as 4.
  EXPECT_EQ(count_characters("aé日😀"), 4u);
  EXPECT_EQ(count_characters("\xC3"), 1u);  // a cut sequence is one replacement character
}

struct PrefixCase {
  const char* text;
  std::size_t max_bytes;
  const char* prefix;
};

class WholeCharacterPrefix : public testing::TestWithParam<PrefixCase> {};

TEST_P(WholeCharacterPrefix, NeverCutsACharacter) {
  EXPECT_EQ(prefix_of_whole_characters(GetParam().text, GetParam().max_bytes), GetParam().prefix);
}

// "😀" is 4 bytes, so "a😀" needs 5, and a limit of 4 keeps only "a". Likewise "é" is 2 bytes, so a
// limit of 3 holds one "é".
INSTANTIATE_TEST_SUITE_P(Cuts, WholeCharacterPrefix,
                         testing::Values(PrefixCase{"abc", 5, "abc"}, PrefixCase{"abc", 2, "ab"},
                                         PrefixCase{"a😀b", 1, "a"}, PrefixCase{"a😀b", 4, "a"},
                                         PrefixCase{"a😀b", 5, "a😀"}, PrefixCase{"éé", 3, "é"}));

// The four refusals are an overlong form, an encoded surrogate, a sequence cut short and a code
// point past the Unicode maximum.
TEST(Utf8, RefusesOverlongSurrogateAndCutSequences) {
  EXPECT_TRUE(is_valid_utf8("aé日😀"));
  EXPECT_FALSE(is_valid_utf8("\xC0\xAF"));
  EXPECT_FALSE(is_valid_utf8("\xED\xA0\x80"));
  EXPECT_FALSE(is_valid_utf8("\xF0\x9F\x98"));
  EXPECT_FALSE(is_valid_utf8("\xF4\x90\x80\x80"));
}

}  // namespace
}  // namespace tervalo::engine

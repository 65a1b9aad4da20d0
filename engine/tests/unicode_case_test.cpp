#include "utils/unicode_case.hpp"

#include <gtest/gtest.h>

namespace tervalo::engine {
namespace {

struct CaseConversion {
  const char* text;
  const char* lower;
  const char* upper;
};

class UnicodeCase : public testing::TestWithParam<CaseConversion> {};

TEST_P(UnicodeCase, ConvertsWithFullMappings) {
  EXPECT_EQ(to_lower_case(GetParam().text), GetParam().lower);
  EXPECT_EQ(to_upper_case(GetParam().text), GetParam().upper);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, UnicodeCase,
    testing::Values(CaseConversion{"", "", ""},
                    CaseConversion{"Re: Hello", "re: hello", "RE: HELLO"},
                    // Of ASCII only the letters change: the neighbours of A-Z and a-z stay.
                    CaseConversion{"@AZ[`az{ 09~", "@az[`az{ 09~", "@AZ[`AZ{ 09~"},
                    // One character may become several, and the byte length changes.
                    CaseConversion{"Straße", "straße", "STRASSE"},
                    CaseConversion{"İstanbul", "i̇stanbul", "İSTANBUL"},
                    CaseConversion{"ﬁle", "ﬁle", "FILE"}, CaseConversion{"ǅemal", "ǆemal", "ǄEMAL"},
                    // A capital sigma ending a word becomes the final form.
                    CaseConversion{"ΟΔΟΣ", "οδος", "ΟΔΟΣ"},
                    CaseConversion{"ΟΔΟΣ.", "οδος.", "ΟΔΟΣ."}, CaseConversion{"Σ", "σ", "Σ"},
                    CaseConversion{"ΑΣ'Β", "ασ'β", "ΑΣ'Β"},
                    CaseConversion{"Ärger ÖL 𐐀", "ärger öl 𐐨", "ÄRGER ÖL 𐐀"}));

TEST(UnicodeCaseBytes, KeepsAStrayByteAsTheReplacementCharacter) {
  EXPECT_EQ(to_lower_case("A\xFF"), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace tervalo::engine

// HTML bodies read as plain text: what is dropped, what is decoded, and documents built to make
// the converter look at the same bytes again and again.
#include "bridge/imap_adapter/mime/body_conversion.hpp"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

struct Conversion {
  const char* name;
  std::string html;
  std::string text;
  friend void PrintTo(const Conversion& conversion, std::ostream* out) { *out << conversion.name; }
};

class HtmlToText : public ::testing::TestWithParam<Conversion> {};

TEST_P(HtmlToText, GivesTheVisibleText) {
  const std::string text = html_to_text(GetParam().html);
  // Some documents are megabytes long: a difference is shown by its first bytes and the sizes.
  EXPECT_EQ(text.substr(0, 200), GetParam().text.substr(0, 200));
  EXPECT_TRUE(text == GetParam().text) << text.size() << " bytes, not " << GetParam().text.size();
}

INSTANTIATE_TEST_SUITE_P(
    OrdinaryDocuments, HtmlToText,
    ::testing::Values(
        Conversion{"blocks_end_lines", "<p>One</p><div>Two<br>Three</div>", "One\nTwo\nThree\n"},
        Conversion{"scripts_and_styles_are_dropped_whatever_the_case_of_their_end",
                   "a<STYLE type=x>p{}</Style>b<script>if (x<y) go();</SCRIPT >c", "abc"},
        Conversion{"a_script_without_its_end_drops_the_rest", "a<script>b</scrip>c", "a"},
        Conversion{"another_closing_tag_does_not_end_a_script", "a<script>b</style>c</script>d",
                   "ad"},
        Conversion{"named_and_numeric_entities_are_decoded",
                   "&lt;&amp;&gt;&quot;&apos;&#65;&#x42;&#1114111;", "<&>\"'AB\U0010FFFF"},
        Conversion{"an_entity_ending_ten_bytes_after_its_ampersand_is_read", "&#00000065;x", "Ax"},
        Conversion{"a_semicolon_eleven_bytes_away_ends_no_entity", "&#000000065;x",
                   "&#000000065;x"},
        Conversion{"an_unknown_entity_stays", "a &bogus; b & c;", "a &bogus; b & c;"},
        Conversion{"an_ampersand_without_a_semicolon_is_text", "fish & chips", "fish & chips"}),
    [](const auto& info) { return std::string(info.param.name); });

std::string copies(std::string_view piece, std::size_t count) {
  std::string text;
  text.reserve(piece.size() * count);
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

constexpr std::size_t kHostileSize = 4 << 20;

Conversion hostile(const char* name, std::string_view piece, std::string_view text_of_piece) {
  const std::size_t count = kHostileSize / piece.size();
  return {name, copies(piece, count), copies(text_of_piece, count)};
}

// A few megabytes each, converted in a blink. The first three once cost the square of their
// size (hours): every style or script copied the rest of the document to look for its end, and
// every "&" searched the rest for a ";". The last keeps the search for a script's end from
// looking at the same bytes again for each "</" inside it.
INSTANTIATE_TEST_SUITE_P(
    HostileDocuments, HtmlToText,
    ::testing::Values(hostile("many_closed_styles", "<style>p{}</STYLE>x", "x"),
                      hostile("many_closed_scripts", "<Script></script>", ""),
                      hostile("ampersands_without_semicolons", "&a", "&a"),
                      Conversion{"a_script_full_of_closing_tags_of_other_kinds",
                                 "<script>" + copies("</", kHostileSize / 2) + "</script>t", "t"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tervalo

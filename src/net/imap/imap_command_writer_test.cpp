/*
 * Checks the command writer through tables. Each encode case builds a Command, encodes it with tag
 * "A7", and compares either the exact pieces sent or the refusal text. Other tables check quote on
 * its own and the flag and sequence-set predicates. The cases cover escaping, literal splitting,
 * the switch to CHARSET UTF-8, and the refusal of CR, LF and NUL wherever they appear, including
 * in raw syntax and in 8-bit search text.
 */
#include "net/imap/imap_command_writer.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace tervalo::imap {
namespace {

// build makes a fresh Command on each run, because encode is rvalue-qualified and consumes the
// command it is called on.
struct EncodeCase {
  std::string name;
  std::function<Command()> build;
  // The pieces as sent; empty when the command must be refused.
  EncodedCommand pieces;
  std::string refusal;  // the "validate: " text when refused
};

// googletest uses this overload to print a parameter in failure messages, so a case shows up by
// its name rather than by its bytes.
void PrintTo(const EncodeCase& c, std::ostream* out) {
  *out << c.name;
}

class CommandEncoding : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CommandEncoding, writes_arguments_in_imap_syntax_or_refuses_them) {
  const auto& c = GetParam();
  auto encoded = c.build().encode("A7");
  // An empty refusal selects the success branch. The pieces must then match exactly, piece
  // boundaries included.
  if (c.refusal.empty()) {
    ASSERT_TRUE(encoded) << encoded.error();
    EXPECT_EQ(*encoded, c.pieces);
  } else {
    ASSERT_FALSE(encoded);
    EXPECT_EQ(encoded.error(), c.refusal);
  }
}

// These texts must match refused_character's strings exactly. line_feed_in_raw_criteria expects
// cr_refusal because its CR comes before the LF and the first refused character wins.
const std::string cr_refusal = "validate: carriage return (0x0D) is not allowed in an IMAP command";
const std::string lf_refusal = "validate: line feed (0x0A) is not allowed in an IMAP command";
const std::string nul_refusal = "validate: NUL (0x00) is not allowed in an IMAP command";

// In text_after_a_literal_follows_its_bytes, literal("one") ends the first piece with " {3}\r\n"
// and starts the piece "one". literal("") then appends " {0}\r\n" to that piece and starts an
// empty one, raw adds " tail", and encode adds the tag in front and CRLF at the end. The last
// lambda makes each case name the test name, so names must stay valid identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandEncoding,
    ::testing::Values(
        EncodeCase{"bare_command", [] { return Command("NOOP"); }, {"A7 NOOP\r\n"}, ""},
        EncodeCase{"login_escapes_quote_and_backslash",
                   [] { return std::move(Command("LOGIN").quoted("me").quoted("a\"b\\c")); },
                   {"A7 LOGIN \"me\" \"a\\\"b\\\\c\"\r\n"},
                   ""},
        EncodeCase{"empty_quoted_string_and_bare_pattern",
                   [] { return std::move(Command("LIST").quoted("").list_pattern("*")); },
                   {"A7 LIST \"\" *\r\n"},
                   ""},
        EncodeCase{
            "pattern_with_blank_is_quoted",
            [] { return std::move(Command("LIST").quoted("").list_pattern("Sent Items/%")); },
            {"A7 LIST \"\" \"Sent Items/%\"\r\n"},
            ""},
        EncodeCase{"mailbox_with_blank_and_utf8_is_quoted",
                   [] { return std::move(Command("SELECT").quoted("Sent Items/\xc3\xa4")); },
                   {"A7 SELECT \"Sent Items/\xc3\xa4\"\r\n"},
                   ""},
        EncodeCase{"literal_splits_the_command_where_the_server_must_answer",
                   [] { return std::move(Command("APPEND").quoted("Sent").literal("a\r\nb")); },
                   {"A7 APPEND \"Sent\" {4}\r\n", "a\r\nb\r\n"},
                   ""},
        EncodeCase{"text_after_a_literal_follows_its_bytes",
                   [] { return std::move(Command("X").literal("one").literal("").raw("tail")); },
                   {"A7 X {3}\r\n", "one {0}\r\n", " tail\r\n"},
                   ""},
        EncodeCase{"search_of_7bit_text_names_no_charset",
                   [] {
                     // The chained calls return Command&, a reference into the temporary.
                     // std::move lets the lambda's by-value Command result be move-constructed
                     // from it.
                     return std::move(
                         Command("UID SEARCH")
                             .search_criteria(SearchCriteria().key("SUBJECT").text("Q1 \"b\"")));
                   },
                   {"A7 UID SEARCH SUBJECT \"Q1 \\\"b\\\"\"\r\n"},
                   ""},
        EncodeCase{
            "search_of_8bit_text_names_utf8_and_sends_every_8bit_text_as_a_literal",
            [] {
              // Only the BODY text is 8-bit, yet CHARSET UTF-8 goes first for the whole search.
              // "ann" stays quoted and the 8-byte text becomes the literal {8}, so UNSEEN follows
              // its bytes in the second piece.
              return std::move(Command("UID SEARCH")
                                   .search_criteria(SearchCriteria()
                                                        .key("FROM")
                                                        .text("ann")
                                                        .key("BODY")
                                                        .text("M\xc3\xbcnchen")
                                                        .key("UNSEEN")));
            },
            {"A7 UID SEARCH CHARSET UTF-8 FROM \"ann\" BODY {8}\r\n", "M\xc3\xbcnchen UNSEEN\r\n"},
            ""},
        EncodeCase{"line_feed_in_8bit_search_text",
                   [] {
                     // The text is 8-bit, so string() takes the literal path, and the line feed
                     // must still be refused there rather than sent as literal bytes.
                     return std::move(Command("UID SEARCH")
                                          .search_criteria(SearchCriteria().key("TEXT").text(
                                              "\xc3\xa4\nA2 LOGOUT")));
                   },
                   {},
                   lf_refusal},
        EncodeCase{"store_writes_flags_in_parentheses",
                   [] {
                     return std::move(Command("UID STORE")
                                          .sequence_set("1:3,7,9:*")
                                          .raw("+FLAGS")
                                          .flag_list({"\\Seen", "$Forwarded"}));
                   },
                   {"A7 UID STORE 1:3,7,9:* +FLAGS (\\Seen $Forwarded)\r\n"},
                   ""},
        EncodeCase{"empty_flag_list",
                   [] {
                     // An empty vector still yields "()", because flag_list writes the parentheses
                     // around however many flags it gets.
                     return std::move(
                         Command("UID STORE").sequence_set("5").raw("FLAGS").flag_list({}));
                   },
                   {"A7 UID STORE 5 FLAGS ()\r\n"},
                   ""},
        EncodeCase{"line_feed_in_quoted_string",
                   [] { return std::move(Command("SELECT").quoted("INBOX\nA1 DELETE x")); },
                   {},
                   lf_refusal},
        EncodeCase{"carriage_return_in_password",
                   [] { return std::move(Command("LOGIN").quoted("me").quoted("pw\r")); },
                   {},
                   cr_refusal},
        EncodeCase{"nul_in_quoted_string",
                   [] { return std::move(Command("SELECT").quoted(std::string("a\0b", 3))); },
                   {},
                   nul_refusal},
        EncodeCase{"line_feed_in_raw_criteria",
                   [] { return std::move(Command("UID SEARCH").raw("TEXT \"a\"\r\nA2 LOGOUT")); },
                   {},
                   cr_refusal},
        EncodeCase{"sequence_set_with_a_blank",
                   [] { return std::move(Command("UID FETCH").sequence_set("1 2").raw("FLAGS")); },
                   {},
                   "validate: not an IMAP sequence set"},
        EncodeCase{"empty_sequence_set",
                   [] { return std::move(Command("UID FETCH").sequence_set("").raw("FLAGS")); },
                   {},
                   "validate: not an IMAP sequence set"},
        EncodeCase{"flag_with_a_parenthesis",
                   [] {
                     // The ")" fails is_atom_char, so the whole list is dropped and only the
                     // refusal is recorded.
                     return std::move(
                         Command("UID STORE").sequence_set("1").raw("FLAGS").flag_list({"a)b"}));
                   },
                   {},
                   "validate: not an IMAP flag"},
        EncodeCase{"first_refusal_wins",
                   [] { return std::move(Command("X").quoted("a\nb").sequence_set("x")); },
                   {},
                   lf_refusal}),
    [](const auto& info) { return info.param.name; });

struct QuoteCase {
  std::string input;
  // Every successful quote holds at least the two quote marks, so an empty expectation can only
  // mean a refusal.
  std::string quoted;  // empty when refused
};

class Quoting : public ::testing::TestWithParam<QuoteCase> {};

TEST_P(Quoting, escapes_backslash_and_double_quote_only) {
  auto quoted = quote(GetParam().input);
  if (GetParam().quoted.empty()) {
    ASSERT_FALSE(quoted);
    EXPECT_TRUE(quoted.error().starts_with("validate: "));
  } else {
    ASSERT_TRUE(quoted);
    EXPECT_EQ(*quoted, GetParam().quoted);
  }
}

// A tab is neither escaped nor refused: only backslash and double quote get escapes, and only CR,
// LF and NUL are refused.
INSTANTIATE_TEST_SUITE_P(Table, Quoting,
                         ::testing::Values(QuoteCase{"", "\"\""}, QuoteCase{"plain", "\"plain\""},
                                           QuoteCase{"\\", "\"\\\\\""},
                                           QuoteCase{"say \"hi\"", "\"say \\\"hi\\\"\""},
                                           QuoteCase{"tab\there", "\"tab\there\""},
                                           QuoteCase{"a\r", ""}, QuoteCase{"\n", ""}));

TEST(ImapSyntax, recognises_flags_and_sequence_sets) {
  for (const char* flag : {"\\Seen", "\\Answered", "$Forwarded", "Junk"}) {
    EXPECT_TRUE(is_flag(flag)) << flag;
  }
  // "\\\\Seen" fails because only one leading backslash is stripped, which leaves a backslash that
  // is not an atom character. A lone "\\" leaves an empty atom.
  for (const char* not_flag : {"", "\\", "\\*", "a b", "(x", "a\"", "%x", "x]", "\\\\Seen"}) {
    EXPECT_FALSE(is_flag(not_flag)) << not_flag;
  }
  // Numbers are checked digit by digit with no bound, so the largest 32-bit value passes, as would
  // any longer run of digits.
  for (const char* set : {"1", "*", "1:*", "4294967295", "1,2,3", "1:3,5:*,9"}) {
    EXPECT_TRUE(is_sequence_set(set)) << set;
  }
  for (const char* not_set : {"", ",", "1,", ",1", "1::2", "a", "1 2", "-1", "1:2:3"}) {
    EXPECT_FALSE(is_sequence_set(not_set)) << not_set;
  }
}

}  // namespace
}  // namespace tervalo::imap

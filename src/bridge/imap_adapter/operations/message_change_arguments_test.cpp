// What reaches the command line of flag, move, delete and search commands: UID sets, flags
// and search criteria, and the refusals of page input that would change a command's shape.
#include <gtest/gtest.h>

#include "bridge/imap_adapter/operations/message_flags.hpp"
#include "bridge/imap_adapter/operations/search_criteria.hpp"
#include "bridge/imap_adapter/operations/uid_set.hpp"
#include "net/imap/imap_command_writer.hpp"

namespace tervalo {
namespace {

TEST(UidSet, SortsMergesRunsAndDropsRepeats) {
  // UIDs are sorted, consecutive runs are merged into a range, and repeats are dropped.
  // 4294967295, the largest 32-bit value, passes through, and an empty list gives an empty string.
  EXPECT_EQ(write_uid_set({9, 1, 2, 3, 3, 5, 4294967295u}), "1:3,5,9,4294967295");
  EXPECT_EQ(write_uid_set({}), "");
  // 5000 consecutive UIDs plus one stray UID shrink to two items on the line.
  auto large = uid_set_from_texts([] {
    std::vector<std::string> uids;
    for (int uid = 1; uid <= 5000; ++uid) uids.push_back(std::to_string(uid));
    uids.push_back("7000");
    return uids;
  }());
  ASSERT_TRUE(large);
  EXPECT_EQ(*large, "1:5000,7000") << "a large batch stays a short line";
}

TEST(UidSet, RefusesTextsThatAreNoUid) {
  // The valid "3" ahead of each bad text shows that one bad entry refuses the whole set, and the
  // error names that entry. The bad texts include ranges, signs, a value one above 32 bits, list
  // commas and a CRLF that would start a second command.
  for (const char* text : {"", "1 2", "1:*", "-1", "4294967296", "1,2", "7\r\nA1 LOGOUT"}) {
    auto set = uid_set_from_texts({"3", text});
    ASSERT_FALSE(set) << text;
    EXPECT_EQ(set.error(), "invalid uid: " + std::string(text));
  }
}

// Only the exact-case names "Seen" and "Flagged" gain a backslash. "seen" and "Recent" travel
// unchanged as keywords, and a name that already has a backslash is kept as it is.
TEST(MessageFlags, MapsTheFiveSystemNamesExactlyAndPassesKeywordsOn) {
  auto flags =
      imap_flags_from_names({"Seen", "Flagged", "seen", "Recent", "$Forwarded", "\\Draft"});
  ASSERT_TRUE(flags);
  EXPECT_EQ(*flags, (std::vector<std::string>{"\\Seen", "\\Flagged", "seen", "Recent", "$Forwarded",
                                              "\\Draft"}));
}

TEST(MessageFlags, RefusesNamesThatAreNoImapFlag) {
  // Each refused name contains an empty string or characters that would open or close IMAP syntax:
  // a space, parentheses, braces, a quote, CRLF, '%' or a lone backslash.
  for (const char* name : {"", "two words", "(Seen", "Seen)", "{5}", "a\"b", "x\r\ny", "%", "\\"}) {
    auto flags = imap_flags_from_names({"Seen", name});
    ASSERT_FALSE(flags) << name;
    EXPECT_EQ(flags.error(), "invalid flag: " + std::string(name));
  }
}

struct CriteriaCase {
  std::optional<std::string> field;
  std::string query;
  std::string criteria;
};

// The criteria as they follow "UID SEARCH " on the wire, a literal's bytes after its "{n}" line.
std::string on_the_wire(const imap::SearchCriteria& criteria) {
  auto pieces = std::move(imap::Command("UID SEARCH").search_criteria(criteria)).encode("A1");
  if (!pieces) return "refused: " + pieces.error();
  std::string wire;
  for (const auto& piece : *pieces) wire += piece;
  return wire.substr(std::string_view("A1 UID SEARCH ").size(), wire.size() - 16);
}

class SearchCriteriaOf : public ::testing::TestWithParam<CriteriaCase> {};

TEST_P(SearchCriteriaOf, IsWrittenInImapSyntax) {
  auto criteria = search_criteria(GetParam().field, GetParam().query);
  ASSERT_TRUE(criteria) << criteria.error();
  EXPECT_EQ(on_the_wire(*criteria), GetParam().criteria);
}

// Field names are case-sensitive, so "Subject" and the unknown "cc" fall back to TEXT. Raw queries
// get their keywords upper-cased and their blanks collapsed. Non-ASCII text adds "CHARSET UTF-8"
// and becomes a literal whose count is in bytes: "München" is 8, and the unescaped "Schöne
// \"Tage\"" is 14.
INSTANTIATE_TEST_SUITE_P(
    Fields, SearchCriteriaOf,
    ::testing::Values(
        CriteriaCase{std::nullopt, "invoice", "TEXT \"invoice\""},
        CriteriaCase{"subject", "Re: report", "SUBJECT \"Re: report\""},
        CriteriaCase{"Subject", "x", "TEXT \"x\""},
        CriteriaCase{"from", "a\"b\\c", "FROM \"a\\\"b\\\\c\""},
        CriteriaCase{"to", "bob", "TO \"bob\""}, CriteriaCase{"body", "{5}", "BODY \"{5}\""},
        CriteriaCase{"cc", "", "TEXT \"\""},
        CriteriaCase{"raw", "UNSEEN FLAGGED", "UNSEEN FLAGGED"},
        CriteriaCase{"raw", "  unseen   since 1-Jan-2024 BEFORE 15-feb-2024 ",
                     "UNSEEN SINCE 1-Jan-2024 BEFORE 15-feb-2024"},
        CriteriaCase{"raw", "FROM \"Doe, \\\"J\\\"\" SUBJECT \"x y\" ON 3-Mar-2023",
                     "FROM \"Doe, \\\"J\\\"\" SUBJECT \"x y\" ON 3-Mar-2023"},
        CriteriaCase{"body", "M\xc3\xbcnchen", "CHARSET UTF-8 BODY {8}\r\nM\xc3\xbcnchen"},
        CriteriaCase{std::nullopt, "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e",
                     "CHARSET UTF-8 TEXT {9}\r\n\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e"},
        CriteriaCase{"raw", "UNSEEN SUBJECT \"Sch\xc3\xb6ne \\\"Tage\\\"\" FROM \"ann\"",
                     "CHARSET UTF-8 UNSEEN SUBJECT {14}\r\nSch\xc3\xb6ne \"Tage\" FROM \"ann\""}));

// The refused raw queries cover literals, bad or missing dates, unquoted or unclosed strings, a
// stray quote, OR, UID ranges, blank input and parentheses.
TEST(SearchCriteria, RefusesRawCriteriaOutsideThePagesGrammar) {
  for (const char* query :
       {"{5}", "UNSEEN {5}", "FROM {5}", "SINCE yesterday", "SINCE", "SUBJECT unquoted",
        "SUBJECT \"open", "SUBJECT \"a\"b", "OR SEEN", "UID 1:*", "", "   ", "(SEEN)"}) {
    auto criteria = search_criteria("raw", query);
    ASSERT_FALSE(criteria) << query;
    EXPECT_TRUE(criteria.error().starts_with("SEARCH: unsupported search criteria: "))
        << criteria.error();
  }
}

// CRLF is refused for every kind of field before any grammar check, under its own "validate"
// prefix.
TEST(SearchCriteria, RefusesLineBreaksInEveryField) {
  for (std::optional<std::string> field :
       {std::optional<std::string>(), std::optional<std::string>("raw"),
        std::optional<std::string>("subject")}) {
    auto criteria = search_criteria(field, "UNSEEN\r\nA1 LOGOUT");
    ASSERT_FALSE(criteria);
    EXPECT_TRUE(criteria.error().starts_with("SEARCH: validate: ")) << criteria.error();
  }
}

}  // namespace
}  // namespace tervalo

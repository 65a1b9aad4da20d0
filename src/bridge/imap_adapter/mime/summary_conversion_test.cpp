// Summaries built from FETCH responses as the grammar reads them: texts made valid UTF-8, encoded
// words decoded, addresses joined, and the attachment hint found in any letter case.
#include "bridge/imap_adapter/mime/summary_conversion.hpp"

#include <gtest/gtest.h>

#include "net/imap/imap_response_grammar.hpp"

namespace tervalo {
namespace {

// One case: the ENVELOPE as the server writes it, the header section placed in a literal, and the
// expected describe() text.
struct SummaryCase {
  const char* name;
  std::string envelope;  // the ENVELOPE value as the server writes it
  std::string header;    // the Content-Type header section
  std::string expected;  // see describe()
  friend void PrintTo(const SummaryCase& c, std::ostream* out) { *out << c.name; }
};

std::string describe(const std::vector<Address>& addresses) {
  std::string text;
  for (const Address& address : addresses) text += "[" + address.name + " <" + address.email + ">]";
  return text;
}

// Subject, date, from, to, cc and the attachment hint, one after the other.
std::string describe(const MessageSummary& summary) {
  // Fields are joined by " | " in a fixed order. A missing date or an empty list leaves an empty
  // field, which gives runs such as "|  |".
  return summary.subject + " | " + summary.date + " | " + describe(summary.from) + " | " +
         describe(summary.to) + " | " + describe(summary.cc) + " | " +
         (summary.has_attachments ? "attachments" : "none");
}

// Builds a whole untagged FETCH line with UID 7, two flags, size 120, the case's envelope and a
// literal header section. The literal's {n} count is taken from the header's byte size, so
// ill-formed bytes still fit it. Any parse failure, or a response of another shape, gives nullopt,
// which the test's ASSERT_TRUE catches.
std::optional<MessageSummary> summary_of(const SummaryCase& c) {
  const std::string response = "* 3 FETCH (UID 7 FLAGS (\\Seen $Work) RFC822.SIZE 120 ENVELOPE " +
                               c.envelope + " BODY[HEADER.FIELDS (CONTENT-TYPE)] {" +
                               std::to_string(c.header.size()) + "}\r\n" + c.header + ")\r\n";
  auto parsed = imap::parse_response(response);
  if (!parsed) return std::nullopt;
  const auto* untagged = std::get_if<imap::Untagged>(&*parsed);
  const auto* fetched = untagged ? std::get_if<imap::FetchData>(untagged) : nullptr;
  if (!fetched) return std::nullopt;
  // listing with the default highest_uid of 0, so UID 7 passes and flags are kept.
  return summarize_fetch(*fetched, "INBOX", SummaryVariant::listing);
}

class SummaryConversion : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryConversion, GivesThePagesTexts) {
  const auto summary = summary_of(GetParam());
  ASSERT_TRUE(summary);
  EXPECT_EQ(describe(*summary), GetParam().expected);
  EXPECT_EQ(summary->uid, "7");
  EXPECT_EQ(summary->mailbox, "INBOX");
  // "$Work" has no system-flag name, so it passes unchanged after "Seen".
  EXPECT_EQ(summary->flags, (std::vector<std::string>{"Seen", "$Work"}));
  EXPECT_EQ(summary->size, 120u);
}

// Covers ASCII texts, where a NIL display name becomes an empty name, and B and Q encoded words in
// two charsets. It also checks that a mixed-case multipart type is found, and that ill-formed
// bytes in each text become the replacement sequence shown. A stray byte before
// "multipart/related" doesn't hide it, and a group marker or empty host gives an address without
// '@'.
INSTANTIATE_TEST_SUITE_P(
    Responses, SummaryConversion,
    ::testing::Values(
        SummaryCase{"ascii_texts_as_sent",
                    "(\"Mon, 14 Dec 2026 10:00:00 +0100\" \"Re: budget review\" ((\"Sender "
                    "Person\" NIL \"sender\" \"example.org\")) NIL NIL ((\"Tester\" NIL \"tester\" "
                    "\"example.com\")(NIL NIL \"other\" \"example.com\")) NIL NIL NIL \"<a@b>\")",
                    "Content-Type: text/plain; charset=utf-8\r\n\r\n",
                    "Re: budget review | Mon, 14 Dec 2026 10:00:00 +0100 | [Sender Person "
                    "<sender@example.org>] | [Tester <tester@example.com>][ <other@example.com>] "
                    "|  | none"},
        SummaryCase{"encoded_words_decoded",
                    "(NIL \"=?UTF-8?B?w4RuZGVydW5n?= des Plans\" ((\"=?ISO-8859-1?Q?J=FCrgen?=\" "
                    "NIL \"j\" \"example.org\")) NIL NIL NIL ((\"=?utf-8?q?Caf=C3=A9?=\" NIL "
                    "\"list\" \"lists.example.org\")) NIL NIL NIL)",
                    "Content-Type: Multipart/MIXED; boundary=\"b1\"\r\n\r\n",
                    "\xC3\x84nderung des Plans |  | [J\xC3\xBCrgen <j@example.org>] |  | "
                    "[Caf\xC3\xA9 <list@lists.example.org>] | attachments"},
        SummaryCase{"ill_formed_bytes_replaced",
                    "(\"Mon\xFF\" \"caf\xE9 menu\" ((\"M\xFCller\" NIL \"m\xFC\" \"h\xC3\" ))"
                    " NIL NIL NIL NIL NIL NIL NIL)",
                    "Content-Type: \xFFmultipart/related; type=x\r\n\r\n",
                    "caf\xEF\xBF\xBD menu | Mon\xEF\xBF\xBD | [M\xEF\xBF\xBDller "
                    "<m\xEF\xBF\xBD@h\xEF\xBF\xBD>] |  |  | attachments"},
        SummaryCase{"group_markers_and_empty_hosts_keep_no_at_sign",
                    "(NIL NIL ((NIL NIL \"team\" NIL)(\"Ann\" NIL \"ann\" \"\")(NIL NIL NIL NIL)) "
                    "NIL NIL NIL NIL NIL NIL NIL)",
                    "Content-Type: text/plain; name=\"multipart-mixed.txt\"\r\n\r\n",
                    " |  | [ <team>][Ann <ann>][ <>] |  |  | none"}));

}  // namespace
}  // namespace tervalo

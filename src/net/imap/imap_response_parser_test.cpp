/*
 * Exercises both layers of the response reader: parse_response on single complete responses, and
 * ResponseParser, which frames a byte stream into responses. The table-driven ResponseGrammar
 * cases push every input through the stream parser twice, once whole and once a byte at a time,
 * and then check the typed result. MalformedResponse calls parse_response directly and requires an
 * error message for each bad input. The ResponseStream tests cover literal framing across reads,
 * waiting on split line ends and literals whose bytes look like protocol text. They also check
 * that results do not depend on piece size and that parsing recovers after a bad response.
 */
#include "net/imap/imap_response_parser.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "net/imap/imap_response_grammar.hpp"

namespace tervalo::imap {
namespace {

// Unwraps the Untagged alternative and then the requested kind. If the response is of another
// kind, std::get throws bad_variant_access, which gtest reports as a failure of the running test.
template <class T>
const T& untagged_as(const Response& response) {
  return std::get<T>(std::get<Untagged>(response));
}

// Feeds `bytes` in pieces of `piece_size`, where the last piece may be shorter because substr
// clamps: ten bytes with a piece size of 4 arrive as 4, 4 and 2. After each feed it drains next()
// until it yields nothing, so responses are collected in stream order. piece_size must be at least
// 1, because `at` advances by it.
std::vector<std::expected<Response, std::string>> feed_in_pieces(std::string_view bytes,
                                                                 std::size_t piece_size) {
  ResponseParser parser;
  std::vector<std::expected<Response, std::string>> responses;
  for (std::size_t at = 0; at < bytes.size(); at += piece_size) {
    parser.feed(bytes.substr(at, piece_size));
    while (auto response = parser.next()) responses.push_back(std::move(*response));
  }
  return responses;
}

// One table row. `name` becomes the test's name suffix through the generator lambda at the end of
// INSTANTIATE_TEST_SUITE_P, so it must consist only of letters, digits and underscores.
struct ParseCase {
  std::string name;
  std::string input;
  std::function<void(const Response&)> check;
};

// gtest finds this overload through argument-dependent lookup and prints the case name in failure
// messages instead of dumping the struct's bytes.
void PrintTo(const ParseCase& c, std::ostream* out) {
  *out << c.name;
}

class ResponseGrammar : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ResponseGrammar, reads_each_kind_of_response) {
  const auto& c = GetParam();
  // Whole, and one byte at a time: framing must not depend on how the bytes arrive.
  for (std::size_t piece : {c.input.size(), std::size_t{1}}) {
    auto responses = feed_in_pieces(c.input, piece);
    // Exactly one response is expected. A framing mistake would either split the input into
    // several responses or hold it back, giving none.
    ASSERT_EQ(responses.size(), 1u) << "piece size " << piece;
    ASSERT_TRUE(responses[0]) << responses[0].error();
    c.check(*responses[0]);
  }
}

// The "to" list uses group syntax and mixes addresses that have a blank between them with
// addresses that have none, which read_address_list must both accept. The first name escapes its
// inner quotes, so it exercises the quoted() path that handles escapes.
const std::string group_envelope =
    "* 12 FETCH (UID 42 ENVELOPE (\"Mon, 7 Feb 1994 21:52:25 -0800\" "
    "\"=?UTF-8?B?SGVsbG8=?=\" ((\"Terry \\\"T\\\" Gray\" NIL \"gray\" \"example.com\")) NIL NIL "
    "((NIL NIL \"friends\" NIL)(NIL NIL \"ann\" \"example.org\") (\"Bob\" \"@relay\" \"bob\" "
    "\"example.net\")(NIL NIL NIL NIL)) NIL NIL NIL \"<id@example.com>\"))\r\n";

INSTANTIATE_TEST_SUITE_P(
    Table, ResponseGrammar,
    ::testing::Values(
        ParseCase{"tagged_ok_with_code", "A1 OK [READ-WRITE] Select completed.\r\n",
                  [](const Response& r) {
                    const auto& tagged = std::get<Tagged>(r);
                    EXPECT_EQ(tagged.tag, "A1");
                    EXPECT_EQ(tagged.status.status, Status::ok);
                    ASSERT_TRUE(tagged.status.code);
                    EXPECT_EQ(tagged.status.code->name, "READ-WRITE");
                    EXPECT_EQ(tagged.status.text, "Select completed.");
                  }},
        ParseCase{"tagged_no_keeps_text_apart_from_code",
                  "A2 NO [AUTHENTICATIONFAILED] Authentication failed.\r\n",
                  [](const Response& r) {
                    const auto& tagged = std::get<Tagged>(r);
                    EXPECT_EQ(tagged.status.status, Status::no);
                    EXPECT_EQ(tagged.status.code->name, "AUTHENTICATIONFAILED");
                    EXPECT_EQ(tagged.status.text, "Authentication failed.");
                  }},
        ParseCase{"tagged_bad_without_text", "A3 bad\r\n",
                  [](const Response& r) {
                    EXPECT_EQ(std::get<Tagged>(r).status.status, Status::bad);
                    EXPECT_EQ(std::get<Tagged>(r).status.text, "");
                  }},
        ParseCase{"status_text_ending_like_a_literal_is_text", "A4 NO cannot take {5}\r\n",
                  [](const Response& r) {
                    // A tagged status response never carries literals, so the stream parser hands
                    // this line out at once instead of waiting for five more bytes.
                    EXPECT_EQ(std::get<Tagged>(r).status.text, "cannot take {5}");
                  }},
        ParseCase{"uidvalidity_code", "* OK [UIDVALIDITY 3857529045] UIDs valid\r\n",
                  [](const Response& r) {
                    const auto& status = untagged_as<StatusText>(r);
                    EXPECT_EQ(status.code->name, "UIDVALIDITY");
                    // A response code's arguments are kept as raw text up to the closing bracket,
                    // not parsed as a number.
                    EXPECT_EQ(status.code->arguments, "3857529045");
                  }},
        ParseCase{"permanentflags_code_keeps_its_list",
                  "* OK [PERMANENTFLAGS (\\Answered \\*)] Flags permitted.\r\n",
                  [](const Response& r) {
                    // The parenthesised list, including its \* entry, stays in the raw arguments
                    // exactly as sent.
                    EXPECT_EQ(untagged_as<StatusText>(r).code->arguments, "(\\Answered \\*)");
                  }},
        ParseCase{"bye", "* BYE Logging out\r\n",
                  [](const Response& r) {
                    EXPECT_EQ(untagged_as<StatusText>(r).status, Status::bye);
                    EXPECT_EQ(untagged_as<StatusText>(r).text, "Logging out");
                  }},
        ParseCase{"exists", "* 23 EXISTS\r\n",
                  [](const Response& r) { EXPECT_EQ(untagged_as<ExistsCount>(r).count, 23u); }},
        ParseCase{"keywords_in_lower_case", "* 5 recent\r\n",
                  [](const Response& r) { EXPECT_EQ(untagged_as<RecentCount>(r).count, 5u); }},
        ParseCase{"expunge", "* 4 EXPUNGE\r\n",
                  [](const Response& r) { EXPECT_EQ(untagged_as<Expunged>(r).sequence, 4u); }},
        ParseCase{"continuation_with_text", "+ idling\r\n",
                  [](const Response& r) { EXPECT_EQ(std::get<Continuation>(r).text, "idling"); }},
        ParseCase{"bare_continuation", "+\r\n",
                  [](const Response& r) { EXPECT_EQ(std::get<Continuation>(r).text, ""); }},
        ParseCase{"capability", "* CAPABILITY IMAP4rev1 UIDPLUS MOVE AUTH=PLAIN\r\n",
                  [](const Response& r) {
                    EXPECT_EQ(
                        untagged_as<CapabilityList>(r).names,
                        (std::vector<std::string>{"IMAP4rev1", "UIDPLUS", "MOVE", "AUTH=PLAIN"}));
                  }},
        ParseCase{"flags", "* FLAGS (\\Answered \\Seen $Forwarded)\r\n",
                  [](const Response& r) {
                    EXPECT_EQ(untagged_as<FlagList>(r).flags,
                              (std::vector<std::string>{"\\Answered", "\\Seen", "$Forwarded"}));
                  }},
        ParseCase{
            "list_with_quoted_name", "* LIST (\\HasNoChildren \\Sent) \"/\" \"Sent Items\"\r\n",
            [](const Response& r) {
              const auto& entry = untagged_as<ListEntry>(r);
              EXPECT_EQ(entry.attributes, (std::vector<std::string>{"\\HasNoChildren", "\\Sent"}));
              EXPECT_EQ(entry.delimiter, '/');
              EXPECT_EQ(entry.name, "Sent Items");
            }},
        ParseCase{"list_with_nil_delimiter_and_bare_name", "* LIST () NIL INBOX\r\n",
                  [](const Response& r) {
                    const auto& entry = untagged_as<ListEntry>(r);
                    EXPECT_TRUE(entry.attributes.empty());
                    EXPECT_FALSE(entry.delimiter);
                    EXPECT_EQ(entry.name, "INBOX");
                  }},
        ParseCase{
            "list_with_literal_name_and_extended_data",
            "* LIST (\\Noselect) \"\\\\\" {9}\r\nA \"b\"\\&c] (\"CHILDINFO\" (\"SUBSCRIBED\"))\r\n",
            [](const Response& r) {
              // The nine literal bytes contain a blank, quotes, a backslash and a closing bracket,
              // none of which a bare astring could hold. The delimiter is a quoted string holding
              // one escaped backslash. The trailing LIST-EXTENDED list must be skipped without an
              // error.
              const auto& entry = untagged_as<ListEntry>(r);
              EXPECT_EQ(entry.delimiter, '\\');
              EXPECT_EQ(entry.name, "A \"b\"\\&c]");
            }},
        ParseCase{"search_hits", "* SEARCH 2 84 882\r\n",
                  [](const Response& r) {
                    EXPECT_EQ(untagged_as<SearchHits>(r).numbers,
                              (std::vector<std::uint32_t>{2, 84, 882}));
                  }},
        ParseCase{
            "empty_search", "* SEARCH\r\n",
            [](const Response& r) { EXPECT_TRUE(untagged_as<SearchHits>(r).numbers.empty()); }},
        ParseCase{
            "search_with_modseq", "* SEARCH 3 5 (MODSEQ 917162500)\r\n",
            [](const Response& r) {
              // The parenthesised MODSEQ item is dropped by skip_value and adds nothing to the hit
              // numbers.
              EXPECT_EQ(untagged_as<SearchHits>(r).numbers, (std::vector<std::uint32_t>{3, 5}));
            }},
        ParseCase{"fetch_simple_items",
                  "* 3 FETCH (UID 4294967295 FLAGS (\\Seen \\Recent) RFC822.SIZE 4286 "
                  "INTERNALDATE \"17-Jul-1996 02:44:25 -0700\")\r\n",
                  [](const Response& r) {
                    const auto& fetch = untagged_as<FetchData>(r);
                    EXPECT_EQ(fetch.sequence, 3u);
                    // 4294967295 is the largest uint32, so number() accepts it. One more is
                    // rejected by a case in the malformed table.
                    EXPECT_EQ(fetch.uid, 4294967295u);
                    EXPECT_EQ(fetch.flags, (std::vector<std::string>{"\\Seen", "\\Recent"}));
                    EXPECT_EQ(fetch.rfc822_size, 4286u);
                    EXPECT_EQ(fetch.internal_date, "17-Jul-1996 02:44:25 -0700");
                    EXPECT_FALSE(fetch.envelope);
                  }},
        ParseCase{"fetch_envelope_with_group_syntax", group_envelope,
                  [](const Response& r) {
                    const auto& fetch = untagged_as<FetchData>(r);
                    ASSERT_TRUE(fetch.envelope);
                    const auto& envelope = *fetch.envelope;
                    EXPECT_EQ(envelope.date, "Mon, 7 Feb 1994 21:52:25 -0800");
                    EXPECT_EQ(envelope.subject, "=?UTF-8?B?SGVsbG8=?=");
                    ASSERT_TRUE(envelope.from);
                    // The backslash escapes are removed, leaving plain quotes in the name.
                    EXPECT_EQ((*envelope.from)[0].name, "Terry \"T\" Gray");
                    EXPECT_FALSE((*envelope.from)[0].route);
                    EXPECT_EQ((*envelope.from)[0].host, "example.com");
                    EXPECT_FALSE(envelope.sender);
                    EXPECT_FALSE(envelope.reply_to);
                    ASSERT_TRUE(envelope.to);
                    const auto& to = *envelope.to;
                    // The group-start address, two ordinary addresses and the group-end address
                    // all count as entries.
                    ASSERT_EQ(to.size(), 4u);
                    // Group start: mailbox holds the group name, host is NIL.
                    EXPECT_EQ(to[0].mailbox, "friends");
                    EXPECT_FALSE(to[0].host);
                    EXPECT_EQ(to[1].mailbox, "ann");
                    EXPECT_EQ(to[2].route, "@relay");
                    // Group end: mailbox and host NIL.
                    EXPECT_FALSE(to[3].mailbox);
                    EXPECT_FALSE(to[3].host);
                    EXPECT_FALSE(envelope.cc);
                    EXPECT_FALSE(envelope.in_reply_to);
                    EXPECT_EQ(envelope.message_id, "<id@example.com>");
                  }},
        ParseCase{"fetch_envelope_all_nil",
                  "* 1 FETCH (ENVELOPE (NIL NIL NIL NIL NIL NIL NIL NIL NIL NIL))\r\n",
                  [](const Response& r) {
                    const auto& envelope = *untagged_as<FetchData>(r).envelope;
                    EXPECT_FALSE(envelope.date);
                    EXPECT_FALSE(envelope.subject);
                    EXPECT_FALSE(envelope.from);
                    EXPECT_FALSE(envelope.message_id);
                  }},
        ParseCase{"fetch_header_fields_section_as_literal",
                  "* 7 FETCH (UID 9 BODY[HEADER.FIELDS (CONTENT-TYPE)] {40}\r\n"
                  "Content-Type: multipart/mixed; b=\"x\"\r\n\r\n)\r\n",
                  [](const Response& r) {
                    // The literal is 40 bytes, the header line plus CRLF plus the blank line's
                    // CRLF. Its inner line ends are skipped by count and never taken as the end of
                    // the response.
                    const auto& fetch = untagged_as<FetchData>(r);
                    const auto* section = fetch.find_section("HEADER.FIELDS (Content-Type)");
                    ASSERT_NE(section, nullptr);
                    EXPECT_EQ(section->data, "Content-Type: multipart/mixed; b=\"x\"\r\n\r\n");
                    EXPECT_FALSE(section->origin);
                  }},
        ParseCase{"fetch_section_with_origin_and_nil",
                  "* 1 FETCH (BODY[]<0> {3}\r\nabc BODY[1.2.MIME] NIL)\r\n",
                  [](const Response& r) {
                    const auto& fetch = untagged_as<FetchData>(r);
                    ASSERT_EQ(fetch.body_sections.size(), 2u);
                    // An empty BODY[] section reads as the empty string, and the <0> origin is
                    // stored as 0, distinct from no origin at all.
                    EXPECT_EQ(fetch.body_sections[0].section, "");
                    EXPECT_EQ(fetch.body_sections[0].origin, 0u);
                    EXPECT_EQ(fetch.body_sections[0].data, "abc");
                    EXPECT_EQ(fetch.body_sections[1].section, "1.2.MIME");
                    // NIL as a section's data becomes an empty optional, not an empty string.
                    EXPECT_FALSE(fetch.body_sections[1].data);
                  }},
        ParseCase{"fetch_rfc822_items",
                  "* 2 FETCH (RFC822 {5}\r\nhello RFC822.HEADER \"h\" RFC822.TEXT NIL)\r\n",
                  [](const Response& r) {
                    const auto& fetch = untagged_as<FetchData>(r);
                    EXPECT_EQ(fetch.rfc822, "hello");
                    EXPECT_EQ(fetch.rfc822_header, "h");
                    EXPECT_FALSE(fetch.rfc822_text);
                  }},
        ParseCase{
            "fetch_skips_items_it_does_not_model",
            "* 1 FETCH (BODYSTRUCTURE ((\"TEXT\" \"PLAIN\" (\"CHARSET\" \"US-ASCII\") NIL NIL "
            "\"7BIT\" 3 1 NIL NIL NIL NIL)(\"TEXT\" \"HTML\" NIL NIL NIL \"7BIT\" 4 1 NIL "
            "NIL NIL NIL) \"ALTERNATIVE\" (\"BOUNDARY\" \"b\") NIL NIL NIL) MODSEQ (12) "
            "X-GM-LABELS (\\Inbox {3}\r\nabc) UID 8)\r\n",
            [](const Response& r) { EXPECT_EQ(untagged_as<FetchData>(r).uid, 8u); }},
        ParseCase{"unknown_untagged_is_kept_whole", "* STATUS \"INBOX\" (MESSAGES 3 UIDNEXT 4)\r\n",
                  [](const Response& r) {
                    // The keyword is upper-cased, and raw is the whole response with only its
                    // final CRLF removed.
                    const auto& other = untagged_as<OtherUntagged>(r);
                    EXPECT_EQ(other.keyword, "STATUS");
                    EXPECT_EQ(other.raw, "* STATUS \"INBOX\" (MESSAGES 3 UIDNEXT 4)");
                  }}),
    [](const auto& info) { return info.param.name; });

class MalformedResponse : public ::testing::TestWithParam<std::string> {};

// These inputs go straight to parse_response, bypassing the stream parser, so framing cannot mask
// a grammar error. Every one must produce a non-empty message.
TEST_P(MalformedResponse, is_an_error_not_a_crash) {
  auto parsed = parse_response(GetParam());
  EXPECT_FALSE(parsed);
  if (!parsed) {
    EXPECT_FALSE(parsed.error().empty());
  }
}

// The cases include 4294967296, one past the uint32 range, and "A1 OK hi" without its CRLF. They
// also cover a {10} literal with only three bytes present, a 20-digit literal size, which is over
// the 18-digit limit, a two-character hierarchy delimiter, and 5000 nested parentheses, which
// exceed the nesting limit of 64 in skip_value.
INSTANTIATE_TEST_SUITE_P(
    Table, MalformedResponse,
    ::testing::Values("garbage\r\n", "*\r\n", "* \r\n", "A1\r\n", "A1 PREAUTH hi\r\n", "A1 OK hi",
                      "* 4294967296 EXISTS\r\n", "* 1 FETCH (UID)\r\n", "* 1 FETCH (UID 1\r\n",
                      "* 1 FETCH UID 1\r\n", "* 1 FETCH (UID x)\r\n",
                      "* 1 FETCH (FLAGS \\Seen)\r\n", "* 1 FETCH (ENVELOPE (NIL))\r\n",
                      "* 1 FETCH (ENVELOPE NIL)\r\n", "* 1 FETCH (BODY[HEADER {3}\r\nabc)\r\n",
                      "* 1 FETCH (BODY[] {10}\r\nabc)\r\n",
                      "* 1 FETCH (BODY[] {99999999999999999999}\r\nabc)\r\n",
                      "* 1 FETCH (RFC822 \"unterminated)\r\n", "* 1 FETCH (RFC822 \"a\r\nb\")\r\n",
                      "* LIST (\\Noselect) \"ab\" x\r\n", "* LIST (\\Noselect) \"/\"\r\n",
                      "* SEARCH 1 x\r\n", "* OK [UIDVALIDITY 1 text\r\n",
                      "* 1 FETCH (UID 1) extra\r\n",
                      "* 1 FETCH (X " + std::string(5000, '(') + std::string(5000, ')') + ")\r\n"));

TEST(ResponseStream, large_literal_split_across_reads_arrives_intact) {
  std::string message;
  std::mt19937 random(7);
  // Three MiB of random bytes from a fixed seed, so every run sees the same data. The bytes surely
  // contain CR, LF and braces, so the literal can only be framed by its announced size.
  for (int i = 0; i < 3 * 1024 * 1024; ++i) message.push_back(static_cast<char>(random()));
  std::string stream = "* 1 FETCH (UID 5 RFC822 {" + std::to_string(message.size()) + "}\r\n" +
                       message + ")\r\nA1 OK done\r\n";
  // The piece sizes of 1000 and 4093 do not divide the stream evenly, so the literal size, the
  // CRLFs and the literal itself are cut at varying points.
  for (std::size_t piece : {std::size_t{1000}, std::size_t{65536}, std::size_t{4093}}) {
    auto responses = feed_in_pieces(stream, piece);
    // The tagged OK after the literal must still come out as a separate second response.
    ASSERT_EQ(responses.size(), 2u);
    ASSERT_TRUE(responses[0]) << responses[0].error();
    EXPECT_EQ(untagged_as<FetchData>(*responses[0]).rfc822, message);
    ASSERT_TRUE(responses[1]);
    EXPECT_EQ(std::get<Tagged>(*responses[1]).tag, "A1");
  }
}

TEST(ResponseStream, waits_for_a_literal_and_for_a_split_line_end) {
  ResponseParser parser;
  parser.feed("* 1 FETCH (RFC822 {4}\r\nab");
  // Only two of the literal's four bytes have arrived, so no response can be handed out yet.
  EXPECT_FALSE(parser.next());
  parser.feed("\r\n)\r");
  // The literal is now complete as "ab\r\n", but the line ends in a lone CR. next() keeps that CR
  // within the next search, so the LF fed next completes the line end.
  EXPECT_FALSE(parser.next());
  parser.feed("\n");
  auto response = parser.next();
  ASSERT_TRUE(response && *response);
  EXPECT_EQ(untagged_as<FetchData>(**response).rfc822, "ab\r\n");
  // Once the only response is handed out, drop_handed_out_bytes empties the buffer.
  EXPECT_EQ(parser.buffered(), 0u);
}

TEST(ResponseStream, literal_bytes_never_announce_another_literal) {
  // The literal ends in "{1" and the line goes on with "}": a size announcement may only be
  // read from protocol text, or the parser would wait for a byte that never comes.
  auto responses = feed_in_pieces("* 1 FETCH (RFC822 {4}\r\nzz{1}\r\n* 2 EXISTS\r\n", 3);
  ASSERT_EQ(responses.size(), 2u);
  // The literal takes "zz{1", so the line goes on with a bare "}" and the FETCH list never closes.
  // That response is an error, while the EXISTS line after it parses normally.
  EXPECT_FALSE(responses[0]);
  ASSERT_TRUE(responses[1]);
  EXPECT_EQ(untagged_as<ExistsCount>(*responses[1]).count, 2u);
}

// What a stream parses to, one line per response, for comparing two ways of feeding it.
std::vector<std::string> outline(const std::vector<std::expected<Response, std::string>>& parsed) {
  std::vector<std::string> lines;
  for (const auto& response : parsed) {
    // The variant index stands for the kind of response, and an error contributes its message, so
    // two ways of feeding must agree on both.
    lines.push_back(response ? "kind " + std::to_string(response->index()) : response.error());
  }
  return lines;
}

TEST(ResponseStream, responses_do_not_depend_on_how_the_bytes_are_split) {
  // The first stream's opening line has no blank, so it may hold literals, and a {1} later on must
  // not change that judgment. The second stream holds a literal whose bytes read "{1}", plus a
  // zero-length literal. The third ends lines in "{n}" on a continuation and on a BYE, neither of
  // which may be read as a literal, and includes two empty lines.
  for (std::string stream : {
           // A first line without a blank must not be judged by a blank further on.
           std::string("X{1}\r\nz OK {1}\r\n* 1 EXISTS\r\n"),
           std::string("* 1 FETCH (RFC822 {3}\r\n{1}\r\n BODY[] {0}\r\n)\r\nA1 OK {2}\r\n"),
           std::string("+ {4}\r\n* 2 FETCH (UID 3)\r\n\r\n\r\n* BYE {1}\r\n"),
       }) {
    auto whole = outline(feed_in_pieces(stream, stream.size()));
    // Piece sizes from 1 to 7 cut the stream inside the size announcements and between CR and LF.
    for (std::size_t piece = 1; piece < 8; ++piece) {
      EXPECT_EQ(outline(feed_in_pieces(stream, piece)), whole) << "piece size " << piece;
    }
  }
}

TEST(ResponseStream, a_bad_response_is_reported_and_the_next_one_still_parses) {
  auto responses = feed_in_pieces("* 1 FETCH (UID\r\nA1 OK fine\r\n", 64);
  ASSERT_EQ(responses.size(), 2u);
  // The unclosed FETCH ends at its CRLF and is reported as an error. The stream parser has already
  // moved past it, so the tagged line is read on its own.
  EXPECT_FALSE(responses[0]);
  ASSERT_TRUE(responses[1]);
  EXPECT_EQ(std::get<Tagged>(*responses[1]).status.text, "fine");
}

TEST(ResponseStream, many_small_responses_in_one_read) {
  std::string stream;
  // About 70 KB of short responses, past the 64 KiB compaction threshold, all arriving in one feed
  // and drained by a single loop of next() calls.
  for (int i = 1; i <= 5000; ++i) stream += "* " + std::to_string(i) + " EXPUNGE\r\n";
  auto responses = feed_in_pieces(stream, stream.size());
  ASSERT_EQ(responses.size(), 5000u);
  EXPECT_EQ(untagged_as<Expunged>(*responses.back()).sequence, 5000u);
}

}  // namespace
}  // namespace tervalo::imap

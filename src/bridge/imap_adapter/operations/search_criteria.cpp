/*
 * Turns a field and a query into UID SEARCH criteria. Every query is screened by
 * imap::refused_character first; a field search then puts the whole query as text after one key,
 * while a "raw" query is split into tokens by RawCriteriaReader. The reader recognizes only the
 * listed flag, date and text keys, checks each argument, and rebuilds the criteria through
 * imap::SearchCriteria instead of passing the text on. Its position only moves forward, and any
 * unknown token fails the whole query.
 */
#include "bridge/imap_adapter/operations/search_criteria.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "net/imap/imap_command_writer.hpp"
#include "util/ascii.hpp"

namespace tervalo {
namespace {

using Failure = std::unexpected<std::string>;

// The three tables are tried in the order flag, date, text; no word appears in more than one, so
// the order does not change which key is found.
constexpr std::array<std::string_view, 14> kFlagKeys = {
    "ALL",    "ANSWERED", "DELETED",    "DRAFT",     "FLAGGED", "NEW",       "OLD",
    "RECENT", "SEEN",     "UNANSWERED", "UNDELETED", "UNDRAFT", "UNFLAGGED", "UNSEEN"};
constexpr std::array<std::string_view, 6> kDateKeys = {"SINCE",     "BEFORE",     "ON",
                                                       "SENTSINCE", "SENTBEFORE", "SENTON"};
constexpr std::array<std::string_view, 7> kTextKeys = {"FROM",    "TO",   "CC",  "BCC",
                                                       "SUBJECT", "BODY", "TEXT"};

// The key as this program writes it, when `word` is one of `keys` in any letter case.
template <std::size_t N>
std::optional<std::string_view> find_key(const std::array<std::string_view, N>& keys,
                                         std::string_view word) {
  for (auto key : keys) {
    if (equals_ignoring_ascii_case(key, word)) return key;
  }
  return std::nullopt;
}

// RFC 3501 date: 1*2DIGIT "-" month "-" 4DIGIT.
bool is_search_date(std::string_view text) {
  constexpr std::array<std::string_view, 12> months = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                                       "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
  // If the first dash is missing, the second search starts at 0 only to keep the offset valid; the
  // next line rejects the text either way.
  const std::size_t first = text.find('-');
  const std::size_t second = text.find('-', first == std::string_view::npos ? 0 : first + 1);
  if (first == std::string_view::npos || second == std::string_view::npos) return false;
  auto digits = [](std::string_view part) {
    return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  const auto day = text.substr(0, first);
  const auto month = text.substr(first + 1, second - first - 1);
  // Everything after the second dash is the year, so "1-Jan-2024-x" fails on its length;
  // "01-jan-2024" passes with day "01", month "jan" matched in any case, and year "2024".
  const auto year = text.substr(second + 1);
  return !day.empty() && day.size() <= 2 && digits(day) && find_key(months, month) &&
         year.size() == 4 && digits(year);
}

class RawCriteriaReader {
 public:
  explicit RawCriteriaReader(std::string_view text) : text_(text) {}

  std::expected<imap::SearchCriteria, std::string> read() {
    imap::SearchCriteria criteria;
    bool any = false;
    // any is set only after a token has been handled in full, so text of blanks alone ends the
    // loop at once and is refused below.
    for (; skip_blanks(); any = true) {
      auto word = next_word();
      if (auto flag_key = find_key(kFlagKeys, word)) {
        criteria.key(*flag_key);
      } else if (auto date_key = find_key(kDateKeys, word)) {
        const std::string key(*date_key);
        // A date key at the very end of the text has no argument and is refused rather than
        // written bare.
        if (!skip_blanks()) return refuse("a date after " + key);
        auto date = next_word();
        if (!is_search_date(date)) return refuse("a date such as 1-Jan-2024 after " + key);
        // The key goes out in its upper-case table form, so "since 1-Jan-2024" is written as
        // "SINCE 1-Jan-2024".
        criteria.key(key + " " + std::string(date));
      } else if (auto text_key = find_key(kTextKeys, word)) {
        const std::string key(*text_key);
        if (!skip_blanks()) return refuse("a quoted string after " + key);
        auto text = next_quoted_string();
        if (!text) return refuse("a quoted string after " + key);
        // The unescaped value is handed to text(), which writes it out; the page's own quotes and
        // escapes are not copied through.
        criteria.key(key).text(*text);
      } else {
        // Only the first 40 characters of the unknown word go into the error, which keeps the
        // message short for long input.
        return refuse("a search key, not \"" + std::string(word.substr(0, 40)) + "\"");
      }
    }
    if (!any) return refuse("at least one search key");
    return criteria;
  }

 private:
  static std::unexpected<std::string> refuse(const std::string& expected) {
    return Failure("SEARCH: unsupported search criteria: expected " + expected);
  }

  // Skips blanks; false at the end of the text.
  bool skip_blanks() {
    while (position_ < text_.size() && text_[position_] == ' ') ++position_;
    return position_ < text_.size();
  }

  std::string_view next_word() {
    const std::size_t start = position_;
    while (position_ < text_.size() && text_[position_] != ' ') ++position_;
    return text_.substr(start, position_ - start);
  }

  // A quoted string with backslash escapes of "\" and "\"", unescaped; it must end at a blank
  // or at the end of the text.
  std::optional<std::string> next_quoted_string() {
    // Called only after skip_blanks returned true, so position_ is inside the text here.
    if (text_[position_] != '"') return std::nullopt;
    std::string value;
    for (++position_; position_ < text_.size(); ++position_) {
      const char c = text_[position_];
      if (c == '\\') {
        // A backslash as the last character leaves the string unfinished.
        if (++position_ == text_.size()) return std::nullopt;
        if (text_[position_] != '\\' && text_[position_] != '"') return std::nullopt;
        value += text_[position_];
      } else if (c == '"') {
        ++position_;
        // A closing quote followed by anything but a blank, as in "a"b, is refused so that one
        // token cannot run into the next.
        if (position_ < text_.size() && text_[position_] != ' ') return std::nullopt;
        return value;
      } else {
        value += c;
      }
    }
    return std::nullopt;
  }

  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

std::expected<imap::SearchCriteria, std::string> search_criteria(
    const std::optional<std::string>& field, const std::string& query) {
  // The screen runs on every query, raw or not, before the field is looked at.
  if (auto refused = imap::refused_character(query)) return Failure("SEARCH: " + *refused);
  if (field == "raw") return RawCriteriaReader(query).read();

  // An absent field, or any field not named below, searches TEXT.
  std::string_view key = "TEXT";
  if (field == "subject") key = "SUBJECT";
  if (field == "from") key = "FROM";
  if (field == "to") key = "TO";
  if (field == "body") key = "BODY";
  imap::SearchCriteria criteria;
  criteria.key(key).text(query);
  return criteria;
}

}  // namespace tervalo

/*
 * Extracts phone numbers and a website from the sender's own text at the top of a plain-text reply
 * and returns them as JSON. `own_text` keeps the lines up to the first line `is_cut_line` takes as
 * the start of quoted material. `PhoneCollector` then scans each kept line for labelled numbers,
 * single-letter abbreviations and lines beginning with '+', deduplicating by digit string.
 * `website` picks a link, preferring one on the sender's domain. `Phone` holds views into the kept
 * text, so that text must stay alive until the JSON is written.
 */
#include "email/email_signature.hpp"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "email/mail_text.hpp"
#include "json/json_record_writer.hpp"

namespace tervalo::engine {

namespace {

// Same shape as a result that found no phones and no website.
constexpr std::string_view no_signature = "{\"phones\":[]}";

// Matched only at the start of the lower-cased, trimmed line, and only when the line also holds an
// '@'.
constexpr std::string_view quote_headers[] = {"from:", "von:", "de:", "van:", "da:", "fra:", "od:"};
// Each label is searched for anywhere in the line on its own. In "Telephone: 030 1234567", "tel"
// is rejected because "ephone" follows it, not ':'. "telephone" offers the number, and "phone"
// offers it again, but the digit check drops the repeat.
constexpr std::string_view phone_labels[] = {"tel",  "telefon", "telephone", "phone",
                                             "fon",  "fax",     "mobil",     "mobile",
                                             "cell", "handy",   "direct",    "hotline"};

struct Abbreviation {
  char letter;
  std::string_view type;
};
// The letter is matched case-sensitively, must begin a word, and must be followed by one of the
// separators in `read_line`.
constexpr Abbreviation abbreviations[] = {{'T', "work"}, {'F', "fax"}, {'M', "cell"}};

struct Phone {
  std::string_view type;
  std::string_view value;
};

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// Where the quoted part of a reply begins: a quote marker, a signature separator, a
// forwarded-message banner or an attribution line ("On ... wrote:", "From: ...").
bool is_cut_line(std::string_view line, std::size_t index) {
  if (index >= 1 && line.starts_with('>')) return true;
  if (index < 3) return false;
  const std::string_view trimmed = trim_white_space(line);
  const std::string lower = ascii_lower_case(trimmed);
  if (trimmed == "--" || line == "-- ") return true;
  if (trimmed.starts_with("---") && contains(trimmed, "@")) return true;
  if (contains(trimmed, "@") &&
      std::any_of(std::begin(quote_headers), std::end(quote_headers),
                  [&](std::string_view header) { return lower.starts_with(header); }))
    return true;
  // Catches banners such as "-----Original Message-----": at least 11 characters, framed by "--",
  // naming a message.
  if (trimmed.starts_with("--") && trimmed.ends_with("--") && trimmed.size() >= 11 &&
      (contains(lower, "message") || contains(lower, "nachricht") || contains(lower, "messag")))
    return true;
  return trimmed.ends_with(':') && trimmed.size() > 30 && contains(trimmed, "@");
}

// The cut line and everything after it are dropped; if the first line already cuts, the result is
// empty.
std::string own_text(std::string_view body) {
  const std::vector<std::string_view> lines = split_at(body, '\n');
  std::string kept;
  for (std::size_t i = 0; i < lines.size() && !is_cut_line(lines[i], i); ++i) {
    if (i > 0) kept += '\n';
    kept += lines[i];
  }
  return std::string(trim_white_space(kept));
}

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool is_number_character(char c) {
  return is_digit(c) || c == ' ' || c == '(' || c == ')' || c == '+' || c == '-' || c == '.' ||
         c == '/';
}

// Takes the longest run of number characters from the start and trims it. For "+49 (30) 123-456
// ext 7", this gives "+49 (30) 123-456".
std::optional<std::string_view> read_number(std::string_view text) {
  text = trim_white_space(text);
  if (text.empty() || !(is_digit(text.front()) || text.front() == '(' || text.front() == '+'))
    return std::nullopt;
  std::size_t end = 0;
  while (end < text.size() && is_number_character(text[end])) ++end;
  const std::string_view number = trim_white_space(text.substr(0, end));
  if (number.empty()) return std::nullopt;
  return number;
}

class PhoneCollector {
 public:
  void offer(std::string_view type, std::optional<std::string_view> number) {
    if (!number) return;
    std::string digits;
    for (char c : *number) {
      if (is_digit(c)) digits += c;
    }
    // Five digits or fewer is rejected, which excludes short dates and extensions. Duplicates are
    // compared by digits only, so "+49 (30) 1234" and "49 30 1234" count as one, and the first
    // type offered wins.
    if (digits.size() <= 5 || !seen_digits_.insert(digits).second) return;
    phones_.push_back({type, *number});
  }

  void read_line(std::string_view line) {
    const std::string lower = ascii_lower_case(line);
    for (std::string_view label : phone_labels) {
      const std::size_t at = lower.find(label);
      if (at == std::string::npos) continue;
      const std::string_view after = trim_start_white_space(line.substr(at + label.size()));
      // The label must be followed, after optional spaces, by ':' or '.'; `substr(1)` below skips
      // that character.
      if (!after.starts_with(':') && !after.starts_with('.')) continue;
      const std::string_view from_label = std::string_view(lower).substr(at);
      // Any label other than the fax and mobile ones, for example "tel", "direct" or "hotline",
      // gives "work".
      std::string_view type = "work";
      if (from_label.starts_with("fax")) {
        type = "fax";
      } else if (from_label.starts_with("mobil") || from_label.starts_with("cell") ||
                 from_label.starts_with("handy")) {
        type = "cell";
      }
      offer(type, read_number(after.substr(1)));
    }
    for (const Abbreviation& abbreviation : abbreviations) {
      // Only the first occurrence of each letter/separator pattern in the line is tried.
      for (std::string_view separator : {": ", ". ", " : "}) {
        const std::string pattern = abbreviation.letter + std::string(separator);
        const std::size_t at = line.find(pattern);
        if (at == std::string_view::npos) continue;
        // Requires whitespace or the start of the line before the letter, so the "T: " inside "AT:
        // 0301234567" is ignored.
        if (at > 0 && !contains(" \t\n\f\r", std::string_view(&line[at - 1], 1))) continue;
        offer(abbreviation.type, read_number(line.substr(at + pattern.size())));
      }
    }
    const std::string_view trimmed = trim_white_space(line);
    // A bare international number on its own line, such as "+49 30 1234567".
    if (trimmed.starts_with('+')) offer("work", read_number(trimmed));
  }

  const std::vector<Phone>& phones() const { return phones_; }

 private:
  std::vector<Phone> phones_;
  std::unordered_set<std::string> seen_digits_;
};

std::optional<std::string_view> sender_domain(std::string_view sender_email) {
  const std::size_t at = sender_email.find('@');
  if (at == std::string_view::npos) return std::nullopt;
  const std::string_view rest = sender_email.substr(at + 1);
  // The domain runs from the first '@' to the next '@' or the end of the text.
  return rest.substr(0, rest.find('@'));
}

std::vector<std::string_view> website_candidates(std::string_view text) {
  std::vector<std::string_view> candidates;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && is_ascii_white_space(text[i])) ++i;
    const std::size_t start = i;
    while (i < text.size() && !is_ascii_white_space(text[i])) ++i;
    std::string_view word = text.substr(start, i - start);
    while (!word.empty() && contains("),;]", word.substr(0, 1))) word.remove_prefix(1);
    while (!word.empty() && contains("),;]", word.substr(word.size() - 1))) word.remove_suffix(1);
    if ((word.starts_with("http://") || word.starts_with("https://") || word.starts_with("www.")) &&
        contains(word, ".") && !contains(word, "@"))
      candidates.push_back(word);
  }
  return candidates;
}

std::optional<std::string_view> website(std::string_view text, std::string_view sender_email) {
  const std::vector<std::string_view> candidates = website_candidates(text);
  if (candidates.empty()) return std::nullopt;
  // A link to the sender's own domain is most likely the sender's website.
  if (const auto domain = sender_domain(sender_email)) {
    for (std::string_view candidate : candidates) {
      if (contains(candidate, *domain)) return candidate;
    }
  }
  // Otherwise the first link in text order is used.
  return candidates.front();
}

}  // namespace

std::string parseEmailSignature(std::string_view text_body, std::string_view /*sender_name*/,
                                std::string_view sender_email) {
  if (text_body.empty()) return std::string(no_signature);
  const std::string text = own_text(text_body);
  if (text.empty()) return std::string(no_signature);

  PhoneCollector collector;
  // `text` outlives the collector, so the views in each `Phone` stay valid while the entries are
  // written.
  for (std::string_view line : split_at(text, '\n')) collector.read_line(line);
  std::string out;
  {
    json::RecordWriter record(out);
    std::string& phones = record.member("phones");
    phones += '[';
    bool first = true;
    for (const Phone& phone : collector.phones()) {
      if (!first) phones += ',';
      first = false;
      json::RecordWriter entry(phones);
      entry.text("type", phone.type);
      entry.text("value", phone.value);
    }
    phones += ']';
    // When no link qualifies, the "website" member is left out.
    if (const auto site = website(text, sender_email)) record.text("website", *site);
  }
  return out;
}

}  // namespace tervalo::engine

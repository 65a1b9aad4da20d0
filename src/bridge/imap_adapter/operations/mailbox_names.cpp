/*
 * Converts raw IMAP mailbox names into readable UTF-8, picks the last level as the display name,
 * and sorts each mailbox into one of a fixed set of types. decode_modified_utf7 walks the name,
 * sends each "&…-" run to decode_utf7_run for Base64 and UTF-16 decoding, and copies any run that
 * fails back unchanged. classify_mailbox lower-cases the path with GLib and checks for "inbox"
 * first, then the special-use attributes, then the word rules in table order, and falls back to
 * "folder". The functions share no state apart from the two static tables.
 */
#include "bridge/imap_adapter/operations/mailbox_names.hpp"

#include <glib.h>

#include <optional>

#include "util/ascii.hpp"
#include "util/base64.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

// One encoded run between "&" and "-": modified Base64 of big-endian UTF-16.
std::optional<std::string> decode_utf7_run(std::string_view run) {
  // Modified Base64 writes ',' where standard Base64 has '/' and leaves out the '=' padding, so
  // both are restored here. For example, a run of 6 characters gets two '=' and becomes 8.
  std::string base64(run);
  for (char& c : base64) {
    if (c == ',') c = '/';
  }
  if (base64.size() % 4 != 0) base64.append(4 - base64.size() % 4, '=');
  // Whitespace at either end is trimmed, and a run made only of whitespace becomes empty.
  const auto first = base64.find_first_not_of(" \t\r\n");
  const auto last = base64.find_last_not_of(" \t\r\n");
  base64 = first == std::string::npos ? std::string() : base64.substr(first, last - first + 1);
  auto bytes = base64_decode(base64);
  // On nullopt the caller keeps the whole "&…-" run as it was written.
  if (!bytes) return std::nullopt;

  std::string text;
  // Each pair of bytes forms one UTF-16 unit, high byte first, so 4 bytes give 2 units.
  const std::size_t units = bytes->size() / 2;  // an odd last byte is dropped
  for (std::size_t i = 0; i < units; ++i) {
    const auto unit = static_cast<char16_t>((static_cast<unsigned char>((*bytes)[2 * i]) << 8) |
                                            static_cast<unsigned char>((*bytes)[2 * i + 1]));
    // A high surrogate needs a low surrogate right after it, and the pair is combined into one
    // code point. For example, 0xD83D with 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    if (unit >= 0xD800 && unit <= 0xDBFF) {
      if (i + 1 >= units) return std::nullopt;
      const auto low =
          static_cast<char16_t>((static_cast<unsigned char>((*bytes)[2 * i + 2]) << 8) |
                                static_cast<unsigned char>((*bytes)[2 * i + 3]));
      if (low < 0xDC00 || low > 0xDFFF) return std::nullopt;
      append_utf8(text, 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (low - 0xDC00));
      ++i;
    } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      append_utf8(text, unit);
    }
  }
  return text;
}

// Words of a lower-cased path: runs of letters, digits and any non-ASCII character.
std::vector<std::string_view> words_of(std::string_view text) {
  // The loop runs one index past the end so the last word is flushed. Only lowercase ASCII counts
  // as a letter, so the input must already be lower-cased: "sent items/2" gives "sent", "items",
  // "2".
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    const bool word_character = i < text.size() && (static_cast<unsigned char>(text[i]) >= 0x80 ||
                                                    (text[i] >= 'a' && text[i] <= 'z') ||
                                                    (text[i] >= '0' && text[i] <= '9'));
    if (word_character) continue;
    if (i > start) words.push_back(text.substr(start, i - start));
    start = i + 1;
  }
  return words;
}

// A word matches a whole_words entry only when it is exactly equal, and a word_starts entry when
// it begins with it. So "gelöschte" matches "gelösch", while "cabinet" does not match the whole
// word "bin".
struct NameRule {
  std::string_view type;
  std::vector<std::string_view> whole_words;
  std::vector<std::string_view> word_starts;
};

// In this order: a sent mailbox's archive is still a sent mailbox.
const std::vector<NameRule>& name_rules() {
  static const std::vector<NameRule> rules = {
      {"sent", {"sent"}, {"gesendet"}},
      {"drafts", {}, {"draft", "entwu", "entwü"}},
      {"trash", {"bin"}, {"trash", "deleted", "gelösch"}},
      {"junk", {}, {"junk", "spam"}},
      {"archive", {}, {"archiv"}},
  };
  return rules;
}

// The rule matches if any single word of the path matches it, so one matching level anywhere in
// the path is enough.
bool rule_matches(const NameRule& rule, const std::vector<std::string_view>& words) {
  for (std::string_view word : words) {
    for (std::string_view whole : rule.whole_words) {
      if (word == whole) return true;
    }
    for (std::string_view start : rule.word_starts) {
      if (word.starts_with(start)) return true;
    }
  }
  return false;
}

// Attributes are compared ignoring ASCII case, and the first attribute in list order that maps to
// a type wins.
std::optional<std::string> special_use_type(const std::vector<std::string>& attributes) {
  static constexpr std::pair<std::string_view, std::string_view> kSpecialUse[] = {
      {"\\sent", "sent"}, {"\\drafts", "drafts"},   {"\\trash", "trash"},
      {"\\junk", "junk"}, {"\\archive", "archive"},
  };
  for (const std::string& attribute : attributes) {
    for (const auto& [flag, type] : kSpecialUse) {
      if (equals_ignoring_ascii_case(attribute, flag)) return std::string(type);
    }
  }
  return std::nullopt;
}

// The text is made valid UTF-8 before g_utf8_strdown gets it, and the GLib copy is freed once it
// has been copied. Non-ASCII letters are lowered too, so "Gelöscht" still meets the prefix
// "gelösch".
std::string unicode_lowercase(std::string_view text) {
  const std::string valid = to_valid_utf8(text);
  char* lowered = g_utf8_strdown(valid.data(), static_cast<gssize>(valid.size()));
  std::string result(lowered);
  g_free(lowered);
  return result;
}

}  // namespace

std::string decode_modified_utf7(std::string_view name) {
  // Without any '&' there is nothing to decode, and the name is returned as it is.
  if (name.find('&') == std::string_view::npos) return std::string(name);
  std::string decoded;
  std::size_t i = 0;
  while (i < name.size()) {
    if (name[i] != '&') {
      decoded += name[i++];
      continue;
    }
    // A run ends at the next '-'. If there is none, the rest of the name is copied unchanged and
    // decoding stops.
    const std::size_t dash = name.find('-', i + 1);
    if (dash == std::string_view::npos) {
      decoded.append(name.substr(i));
      break;
    }
    // "&-" is the escape for a literal '&'.
    if (dash == i + 1) {
      decoded += '&';
    } else if (auto run = decode_utf7_run(name.substr(i + 1, dash - i - 1))) {
      decoded += *run;
    } else {
      // A run that cannot be decoded is kept with its '&' and '-'.
      decoded.append(name.substr(i, dash - i + 1));
    }
    i = dash + 1;
  }
  return decoded;
}

std::string mailbox_display_name(std::string_view decoded_path, std::optional<char> delimiter) {
  // The name is cut after the last delimiter, so a trailing delimiter gives an empty name:
  // "Archive/" with '/' gives "".
  const std::size_t separator = delimiter ? decoded_path.rfind(*delimiter) : std::string_view::npos;
  if (separator == std::string_view::npos) return std::string(decoded_path);
  return std::string(decoded_path.substr(separator + 1));
}

std::string classify_mailbox(std::string_view decoded_path,
                             const std::vector<std::string>& attributes) {
  const std::string lowered = unicode_lowercase(decoded_path);
  // Only the whole lower-cased path is compared with "inbox". "INBOX.Drafts" therefore falls
  // through to the word rules and becomes "drafts" through its word "drafts".
  if (lowered == "inbox") return "inbox";
  if (auto type = special_use_type(attributes)) return *type;
  const auto words = words_of(lowered);
  // The first rule that matches decides, so the order of name_rules settles paths whose words fit
  // more than one type.
  for (const NameRule& rule : name_rules()) {
    if (rule_matches(rule, words)) return std::string(rule.type);
  }
  return "folder";
}

}  // namespace tervalo

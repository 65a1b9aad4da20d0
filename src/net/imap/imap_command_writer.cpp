/*
 * Builds an IMAP command as a list of pieces, split wherever a synchronizing literal makes the
 * client wait for the server. Each Command method appends one blank-prefixed argument to the last
 * piece through current(), or records a refusal text. Later arguments are still written after a
 * refusal, but encode returns only the first refusal. literal is the only method that starts a new
 * piece, so anything written after it lands behind the literal's bytes. encode consumes the
 * command, putting the tag and name in front of the first piece and CRLF after the last.
 */
#include "net/imap/imap_command_writer.hpp"

#include <algorithm>
#include <utility>

namespace tervalo::imap {

namespace {

// ATOM-CHAR of RFC 3501: printable ASCII except atom-specials.
bool is_atom_char(char c) {
  auto byte = static_cast<unsigned char>(c);
  // Blank, the control bytes and DEL are out, and so is every byte from 0x80 up, so an 8-bit
  // character never counts as an atom character.
  if (byte <= ' ' || byte >= 0x7f) return false;
  switch (c) {
    case '(':
    case ')':
    case '{':
    case '"':
    case '\\':
    case '%':
    case '*':
    case ']':
      return false;
    default:
      return true;
  }
}

bool is_atom(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!is_atom_char(c)) return false;
  }
  return true;
}

bool is_7bit(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool is_number_or_star(std::string_view text) {
  if (text == "*") return true;
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// A range splits at its first colon only, so "1:2:3" fails because its right side "2:3" is not a
// number; a bare number or "*" passes.
bool is_sequence_range(std::string_view text) {
  auto colon = text.find(':');
  if (colon == std::string_view::npos) return is_number_or_star(text);
  return is_number_or_star(text.substr(0, colon)) && is_number_or_star(text.substr(colon + 1));
}

}  // namespace

std::optional<std::string> refused_character(std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '\r':
        return "validate: carriage return (0x0D) is not allowed in an IMAP command";
      case '\n':
        return "validate: line feed (0x0A) is not allowed in an IMAP command";
      case '\0':
        return "validate: NUL (0x00) is not allowed in an IMAP command";
      default:
        break;
    }
  }
  return std::nullopt;
}

std::expected<std::string, std::string> quote(std::string_view text) {
  if (auto refused = refused_character(text)) return std::unexpected(std::move(*refused));
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.push_back('"');
  for (char c : text) {
    if (c == '\\' || c == '"') quoted.push_back('\\');
    quoted.push_back(c);
  }
  quoted.push_back('"');
  return quoted;
}

bool is_flag(std::string_view text) {
  if (text.starts_with('\\')) text.remove_prefix(1);
  return is_atom(text);
}

bool is_sequence_set(std::string_view text) {
  if (text.empty()) return false;
  std::size_t start = 0;
  while (true) {
    auto comma = text.find(',', start);
    // On the last member comma is npos, so the count is huge and substr clamps it to the rest of
    // the text. An empty member fails, which refuses "1,", ",1" and ",".
    if (!is_sequence_range(text.substr(start, comma - start))) return false;
    if (comma == std::string_view::npos) return true;
    start = comma + 1;
  }
}

Command::Command(std::string_view name) : name_(name) {}

// Only the first refusal is kept, so encode reports the earliest bad argument.
void Command::refuse(std::string text) {
  if (!refusal_) refusal_ = std::move(text);
}

Command& Command::raw(std::string_view text) {
  if (auto refused = refused_character(text)) {
    refuse(std::move(*refused));
  } else {
    current() += ' ';
    current() += text;
  }
  return *this;
}

Command& Command::quoted(std::string_view text) {
  auto quoted = quote(text);
  if (!quoted) {
    refuse(std::move(quoted.error()));
  } else {
    current() += ' ';
    current() += *quoted;
  }
  return *this;
}

Command& Command::string(std::string_view text) {
  // For 7-bit text, quote still refuses CR, LF and NUL. 8-bit text is checked here because literal
  // itself takes any bytes.
  if (is_7bit(text)) return quoted(text);
  if (auto refused = refused_character(text)) {
    refuse(std::move(*refused));
    return *this;
  }
  return literal(std::string(text));
}

Command& Command::literal(std::string bytes) {
  // The count is the byte count, so an 8-byte UTF-8 text is written as {8}. Its bytes become the
  // new last piece, which current() then extends with later arguments.
  current() += " {" + std::to_string(bytes.size()) + "}\r\n";
  pieces_.push_back(std::move(bytes));
  return *this;
}

Command& Command::sequence_set(std::string_view set) {
  if (!is_sequence_set(set)) {
    refuse("validate: not an IMAP sequence set");
  } else {
    current() += ' ';
    current() += set;
  }
  return *this;
}

Command& Command::flag_list(const std::vector<std::string>& flags) {
  std::string list = "(";
  for (const auto& flag : flags) {
    if (!is_flag(flag)) {
      refuse("validate: not an IMAP flag");
      return *this;
    }
    if (list.size() > 1) list += ' ';
    list += flag;
  }
  list += ')';
  current() += ' ';
  current() += list;
  return *this;
}

Command& Command::list_pattern(std::string_view pattern) {
  // An empty pattern cannot stand bare, so it is quoted as "". The wildcards % and *, and also ],
  // stay bare even though is_atom_char rejects them.
  bool bare = !pattern.empty();
  for (char c : pattern) {
    if (!is_atom_char(c) && c != '%' && c != '*' && c != ']') bare = false;
  }
  if (!bare) return quoted(pattern);
  current() += ' ';
  current() += pattern;
  return *this;
}

Command& Command::search_criteria(const SearchCriteria& criteria) {
  // This is decided before any part is written, because CHARSET must come before every key. One
  // 8-bit text anywhere switches the whole search to UTF-8.
  const bool needs_charset = std::any_of(
      criteria.parts_.begin(), criteria.parts_.end(),
      [](const SearchCriteria::Part& part) { return part.is_text && !is_7bit(part.value); });
  if (needs_charset) raw("CHARSET UTF-8");
  for (const auto& part : criteria.parts_) {
    if (part.is_text) {
      string(part.value);
    } else {
      raw(part.value);
    }
  }
  return *this;
}

SearchCriteria& SearchCriteria::key(std::string_view syntax) {
  parts_.push_back(Part{false, std::string(syntax)});
  return *this;
}

SearchCriteria& SearchCriteria::text(std::string_view text) {
  parts_.push_back(Part{true, std::string(text)});
  return *this;
}

std::expected<EncodedCommand, std::string> Command::encode(std::string_view tag) && {
  if (refusal_) return std::unexpected(std::move(*refusal_));
  // pieces_ starts as one empty string and only grows, so front() and back() always exist. Without
  // a literal they are the same piece, which then gets both the tag and the CRLF.
  pieces_.front().insert(0, std::string(tag) + ' ' + name_);
  pieces_.back() += "\r\n";
  return std::move(pieces_);
}

}  // namespace tervalo::imap

#pragma once
// Writes IMAP command lines. Every argument goes in in IMAP's own syntax: quoted strings with
// backslash escapes, synchronizing literals, checked sequence sets and flags. An argument that
// would change the command's shape (a line break, a NUL) is refused with a "validate: " text
// before anything is sent.
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo::imap {

// "text" with every backslash and double quote escaped, or the "validate: " text when the text
// holds a carriage return, a line feed or a NUL, which no quoted string can carry.
std::expected<std::string, std::string> quote(std::string_view text);

// The "validate: " text for the first character of `text` that may not stand in a command line
// (carriage return, line feed, NUL), or nothing when there is none.
std::optional<std::string> refused_character(std::string_view text);

// RFC 3501 flag: an atom, or a backslash followed by an atom.
bool is_flag(std::string_view text);

// RFC 3501 sequence set: numbers or "*", single or as ranges "a:b", joined with ",".
bool is_sequence_set(std::string_view text);

// The bytes of one command, in the pieces it is sent in: the first piece goes at once, every
// later piece (a literal's bytes and what follows them) only after the server's "+".
using EncodedCommand = std::vector<std::string>;

// UID SEARCH criteria (RFC 3501 section 6.4.4): keys this program writes itself, and texts from
// outside. A 7-bit text goes as a quoted string. A text with 8-bit bytes goes as a literal and
// makes the whole search name CHARSET UTF-8: quoted strings carry 7-bit text only, and a server
// reads a search that names no charset as US-ASCII.
class SearchCriteria {
 public:
  // Syntax of this program's own, such as "UNSEEN", "SINCE 1-Jan-2024" or "SUBJECT".
  SearchCriteria& key(std::string_view syntax);
  SearchCriteria& text(std::string_view text);

 private:
  friend class Command;
  struct Part {
    bool is_text = false;
    std::string value;
  };
  std::vector<Part> parts_;
};

class Command {
 public:
  // `name` is the command as this program spells it, for example "UID FETCH".
  explicit Command(std::string_view name);

  // Syntax this program builds itself (item lists such as "(UID FLAGS)", search criteria):
  // written unchanged after a blank, refused when it holds a line break or a NUL.
  Command& raw(std::string_view text);
  Command& quoted(std::string_view text);
  // A string from outside: quoted while it is 7-bit, else a synchronizing literal, since a
  // quoted string may not carry 8-bit bytes. A line break or a NUL is refused in either form.
  Command& string(std::string_view text);
  // A synchronizing literal "{n}" whose bytes follow once the server has answered "+".
  Command& literal(std::string bytes);
  Command& sequence_set(std::string_view set);
  // "(" flags joined with blanks ")"; each must be a flag.
  Command& flag_list(const std::vector<std::string>& flags);
  // A LIST pattern: bare when it is made of atom characters and wildcards, else quoted.
  Command& list_pattern(std::string_view pattern);
  // "CHARSET UTF-8" first when a text needs it, then the keys and texts in order.
  Command& search_criteria(const SearchCriteria& criteria);

  // The command with its tag in front and CRLF at the end, or the "validate: " text of the
  // first argument that was refused.
  std::expected<EncodedCommand, std::string> encode(std::string_view tag) &&;

 private:
  void refuse(std::string text);
  std::string& current() { return pieces_.back(); }

  std::string name_;
  EncodedCommand pieces_{std::string()};
  std::optional<std::string> refusal_;
};

}  // namespace tervalo::imap

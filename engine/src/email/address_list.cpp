/*
 * Splits typed address lists at commas outside double quotes and angle brackets, and writes the
 * pieces as JSON: splitAddresses as plain strings, parseRecipients as email and realName records.
 * parseAddresses splits with split_at on ',' and uses the last bracket pair of each piece. The
 * views splitAddressList returns point into its argument, so the caller's text must outlive them.
 */
#include "email/address_list.hpp"

#include "email/mail_text.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine {

namespace {

// Trimming comes before the test, so blank pieces such as the middle of "a@x, ,b@y", or one after
// a trailing comma, are dropped.
void append_piece(std::vector<std::string_view>& pieces, std::string_view piece) {
  piece = trim_white_space(piece);
  if (!piece.empty()) pieces.push_back(piece);
}

void write_strings(std::string& out, const std::vector<std::string_view>& values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    json::append_string_literal(out, values[i]);
  }
  out += ']';
}

}  // namespace

std::vector<std::string_view> splitAddressList(std::string_view list) {
  // Only double quotes quote a display name, as in RFC 5322: an apostrophe in a name
  // ("O'Brien <a@x>") is an ordinary character and must not swallow the following commas.
  bool in_quotes = false;
  bool in_angle = false;
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    // A quote inside angle brackets does not toggle quoting, and brackets inside quotes are plain
    // text. Angle brackets do not nest, so the first '>' closes them.
    if (c == '"' && !in_angle) {
      in_quotes = !in_quotes;
    } else if (c == '<' && !in_quotes) {
      in_angle = true;
    } else if (c == '>' && !in_quotes) {
      in_angle = false;
    } else if (c == ',' && !in_quotes && !in_angle) {
      append_piece(pieces, list.substr(start, i - start));
      start = i + 1;
    }
  }
  // The text after the last splitting comma is the final piece; an empty list yields no pieces.
  append_piece(pieces, list.substr(start));
  return pieces;
}

std::string splitAddresses(std::string_view s) {
  std::string out;
  write_strings(out, splitAddressList(s));
  return out;
}

std::string parseRecipients(std::string_view input) {
  std::string out = "[";
  for (std::string_view piece : splitAddressList(input)) {
    const std::size_t open = piece.find('<');
    // The angle form needs a '>' after the first '<'. For "Lee, Bo" <b@y> this gives email b@y and
    // realName Lee, Bo; realName is left out when it is empty.
    const std::size_t close = open == std::string_view::npos ? open : piece.find('>', open);
    std::string email;
    std::string_view name;
    if (close != std::string_view::npos) {
      email = trim_white_space(piece.substr(open + 1, close - open - 1));
      name = trim_white_space(trim_character(trim_white_space(piece.substr(0, open)), '"'));
    } else {
      // A ">" before the "<" (or a lone bracket) is no angle form: the brackets are dropped.
      for (char c : piece) {
        if (c != '<' && c != '>') email += c;
      }
      email = trim_white_space(email);
    }
    // A piece with no address, such as "Ann <>", writes no record.
    if (email.empty()) continue;
    if (out.size() > 1) out += ',';
    out += "{\"email\":";
    json::append_string_literal(out, email);
    if (!name.empty()) {
      out += ",\"realName\":";
      json::append_string_literal(out, name);
    }
    out += '}';
  }
  out += ']';
  return out;
}

std::string parseAddresses(std::string_view address_str) {
  std::string out = "[";
  for (std::string_view piece : split_at(address_str, ',')) {
    piece = trim_white_space(piece);
    if (piece.empty()) continue;
    // rfind takes the last brackets, so "Ann <a@x>" gives email a@x and name Ann. Without a '<'
    // before a '>', a piece needs an '@' and is then written whole with an empty name.
    const std::size_t open = piece.rfind('<');
    const std::size_t close = piece.rfind('>');
    std::string_view email;
    std::string_view name;
    if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
      email = piece.substr(open + 1, close - open - 1);
      name = trim_white_space(piece.substr(0, open));
      while (!name.empty() && (name.front() == '"' || name.front() == '\'')) name.remove_prefix(1);
      while (!name.empty() && (name.back() == '"' || name.back() == '\'')) name.remove_suffix(1);
    } else if (piece.find('@') != std::string_view::npos) {
      email = piece;
    } else {
      continue;
    }
    if (out.size() > 1) out += ',';
    out += "{\"email\":";
    json::append_string_literal(out, email);
    out += ",\"name\":";
    json::append_string_literal(out, name);
    out += '}';
  }
  out += ']';
  return out;
}

}  // namespace tervalo::engine

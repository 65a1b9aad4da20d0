/*
 * Normalises search hits given as JSON into the records the page reads, and reads a parenthesised
 * dictionary text into JSON. Hits carry members under varying names and cases, so each field is
 * looked up through either or first_present, which take the first key present in a fixed order
 * whatever its value, and as_text or size_of reduce that value, falling back to defaults when its
 * type is wrong. The flag list and attachment records are derived once per hit and feed several
 * output fields. Output JSON is assembled by hand; unreadable input gives "{}" or "[]".
 */
#include "email/search_results.hpp"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "json/json_parse.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"
#include "utils/number_text.hpp"

namespace tervalo::engine {

namespace {

// ASCII blanks only; vertical tab and non-ASCII spaces are kept.
constexpr std::string_view blanks = " \t\n\f\r";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  // All-blank text gives the empty view.
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The member key when the object has it, whatever its value, else the member fallback.
const json::Value* either(const json::Value& object, std::string_view key,
                          std::string_view fallback) {
  // A key present with the wrong type still wins, so for "uid": null and "UID": 5 uid_of gets null
  // and answers "".
  const json::Value* found = object.find(key);
  return found != nullptr ? found : object.find(fallback);
}

const json::Value* first_present(const json::Value& object,
                                 std::initializer_list<std::string_view> keys) {
  // The keys are tried in the given order, so earlier keys take priority.
  for (std::string_view key : keys) {
    if (const json::Value* found = object.find(key)) return found;
  }
  return nullptr;
}

std::optional<std::string> as_text(const json::Value* value) {
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return value->as_string();
}

// A decimal string below 2^64 (one leading "+"), or a non-negative integer; 0 otherwise.
std::uint64_t size_of(const json::Value* value) {
  if (value == nullptr) return 0;
  // The unsigned kind is returned as it is, and a negative integer becomes 0.
  if (value->kind() == json::Kind::unsigned_integer) return value->as_big_uint();
  if (value->kind() == json::Kind::integer)
    return value->as_int() < 0 ? 0 : static_cast<std::uint64_t>(value->as_int());
  if (!value->is_string()) return 0;
  std::string_view text = value->as_string();
  // After one "+" is removed, from_chars must consume the whole text, so "+2048" gives 2048 while
  // "12 ", "-1", "++1" and "+" give 0.
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t size = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  return text.empty() || error != std::errc() || end != text.data() + text.size() ? 0 : size;
}

void write_text_member(std::string& out, std::string_view key, std::string_view text) {
  // A comma always comes first, so this only follows a member already written.
  out += ',';
  json::append_string_literal(out, key);
  out += ':';
  json::append_string_literal(out, text);
}

// The SearchAttachment records, written.
std::vector<std::string> attachments_of(const json::Value& hit) {
  std::vector<std::string> records;
  const json::Value* list = first_present(hit, {"attachments", "Attachments", "parts", "Parts"});
  if (list == nullptr) return records;
  // A single non-array value is wrapped in a one-element copy so that one attachment object given
  // on its own is still read.
  const json::Array single = list->is_array() ? json::Array{} : json::Array{*list};
  for (const json::Value& element : list->is_array() ? list->as_array() : single) {
    // An element counts only when it is an object with at least one identifying key; the defaults
    // then fill the gaps, so {"name":"a.pdf","size":"+2048"} gives
    // {"partId":"1","filename":"a.pdf","size":2048}.
    if (!element.is_object() ||
        first_present(element, {"filename", "name", "partId", "part", "id"}) == nullptr)
      continue;
    std::string out = "{\"partId\":";
    json::append_string_literal(
        out, as_text(first_present(element, {"partId", "part", "id"})).value_or("1"));
    write_text_member(out, "filename",
                      as_text(first_present(element, {"filename", "name"})).value_or("attachment"));
    out += ",\"size\":";
    json::append_unsigned(out, size_of(either(element, "size", "Size")));
    // contentType and contentSnippet are written only when a string is found.
    if (auto type = as_text(first_present(element, {"contentType", "Content-Type", "type"})))
      write_text_member(out, "contentType", *type);
    if (auto snippet = as_text(first_present(element, {"snippet", "content", "text", "preview"})))
      write_text_member(out, "contentSnippet", *snippet);
    out += '}';
    records.push_back(std::move(out));
  }
  return records;
}

// The records are already JSON text and are joined unchanged.
std::string join_array(const std::vector<std::string>& records) {
  std::string out = "[";
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (i > 0) out += ',';
    out += records[i];
  }
  return out + "]";
}

std::vector<std::string> flags_of(const json::Value& hit) {
  std::vector<std::string> flags;
  // "FLAGS" wins over "flags"; a missing or non-string member gives no flags.
  const auto text = as_text(either(hit, "FLAGS", "flags"));
  if (!text) return flags;
  std::string_view rest = *text;
  for (;;) {
    const auto comma = rest.find(',');
    // Pieces are trimmed and empty ones dropped, so "Seen, Flagged,,$Label1" gives "Seen",
    // "Flagged", "$Label1".
    const std::string_view piece = trim(rest.substr(0, comma));
    if (!piece.empty()) flags.emplace_back(piece);
    if (comma == std::string_view::npos) return flags;
    rest.remove_prefix(comma + 1);
  }
}

std::string uid_of(const json::Value& hit) {
  const json::Value* uid = either(hit, "uid", "UID");
  if (uid == nullptr) return {};
  if (uid->is_string()) return uid->as_string();
  // A signed integer is written in decimal; any other kind, including the unsigned one, gives "".
  if (uid->kind() == json::Kind::integer) return std::to_string(uid->as_int());
  return {};
}

bool contains(const std::vector<std::string>& flags, std::string_view flag) {
  return std::ranges::find(flags, flag) != flags.end();
}

}  // namespace

std::string parseQVXDictionary(std::string_view s) {
  // Empty input gives "{}" at once; blank-only input reaches the same result through the loop.
  if (s.empty()) return "{}";
  std::string_view text = trim(s);
  if (text.starts_with('{')) text.remove_prefix(1);
  if (text.ends_with('}')) text.remove_suffix(1);
  std::map<std::string, std::vector<std::int64_t>> entries;
  std::size_t at = 0;
  // Entries are read as `"name"=(values)` followed by blanks or ";"; bytes outside a quoted name
  // are skipped one at a time, so {"a"=(1,#2); "b"=()} gives {"a":[1,2],"b":[]}.
  while (at < text.size()) {
    if (text[at] != '"') {
      ++at;
      continue;
    }
    const auto name_end = text.find('"', at + 1);
    // A name without its closing quote ends the scan; entries already read are kept.
    if (name_end == std::string_view::npos) break;
    std::string name(text.substr(at + 1, name_end - at - 1));
    at = name_end + 1;
    while (at < text.size() && (text[at] == '=' || text[at] == '(')) ++at;
    std::string_view values;
    if (at < text.size()) {
      const auto close = text.find(')', at);
      // Without ")" the rest of the text is the values and the scan ends after them.
      values =
          text.substr(at, close == std::string_view::npos ? std::string_view::npos : close - at);
      at = close == std::string_view::npos ? text.size() : close + 1;
      while (at < text.size() &&
             (blanks.find(text[at]) != std::string_view::npos || text[at] == ';'))
        ++at;
    }
    std::vector<std::int64_t> numbers;
    while (!values.empty()) {
      const auto comma = values.find(',');
      std::string_view piece = trim(values.substr(0, comma));
      // One "#" before a number is dropped, and pieces parse_int64 rejects are left out.
      if (piece.starts_with('#')) piece.remove_prefix(1);
      if (auto number = parse_int64(piece)) numbers.push_back(*number);
      if (comma == std::string_view::npos) break;
      values.remove_prefix(comma + 1);
    }
    // A repeated name replaces its earlier values.
    entries.insert_or_assign(std::move(name), std::move(numbers));
  }
  std::string out = "{";
  // std::map writes the names sorted by byte order, not in input order.
  for (const auto& [name, numbers] : entries) {
    if (out.size() > 1) out += ',';
    json::append_string_literal(out, name);
    out += ":[";
    for (std::size_t i = 0; i < numbers.size(); ++i) {
      if (i > 0) out += ',';
      json::append_integer(out, numbers[i]);
    }
    out += ']';
  }
  return out + "}";
}

std::string processResultMessage(std::string_view msg_json) {
  const auto hit = json::parse(msg_json);
  // Any readable JSON goes on; only a parse failure gives "{}".
  if (!hit) return "{}";
  const std::vector<std::string> flags = flags_of(*hit);
  const std::vector<std::string> attachments = attachments_of(*hit);
  std::vector<std::string> labels;
  for (const std::string& flag : flags) {
    // Labels are the flags starting with "$Label", in flag order, and they stay in flags too.
    if (flag.starts_with("$Label")) labels.push_back(flag);
  }
  std::string out = "{\"uid\":";
  json::append_string_literal(out, uid_of(*hit));
  write_text_member(out, "mailbox", as_text(hit->find("mailbox")).value_or(""));
  write_text_member(out, "from", as_text(either(*hit, "From", "from")).value_or(""));
  write_text_member(out, "to", as_text(either(*hit, "To", "to")).value_or(""));
  write_text_member(out, "subject",
                    as_text(either(*hit, "Subject", "subject")).value_or("(No Subject)"));
  out += ",\"date\":";
  // The date is taken from "Date" alone, with no lower-case fallback, and written as null when
  // absent or not a string.
  if (auto date = as_text(hit->find("Date"))) {
    json::append_string_literal(out, *date);
  } else {
    out += "null";
  }
  out += ",\"size\":";
  json::append_unsigned(out, size_of(either(*hit, "Size", "size")));
  out += ",\"flags\":";
  json::append_text_list(out, flags);
  // Seen and Flagged are matched exactly, case and all.
  out += contains(flags, "Seen") ? ",\"read\":true" : ",\"read\":false";
  out += contains(flags, "Flagged") ? ",\"flagged\":true" : ",\"flagged\":false";
  // An attachment found among the hit's members sets hasAttachment even without the flag.
  const bool has_attachment = contains(flags, "$HasAttachment") || !attachments.empty();
  out += has_attachment ? ",\"hasAttachment\":true" : ",\"hasAttachment\":false";
  out += ",\"labels\":";
  json::append_text_list(out, labels);
  // The attachments member is written only when at least one record exists.
  if (!attachments.empty()) out += ",\"attachments\":" + join_array(attachments);
  return out + "}";
}

// The same records processResultMessage writes under "attachments", as a bare array; unreadable
// input gives "[]".
std::string parseSearchAttachments(std::string_view msg_json) {
  const auto hit = json::parse(msg_json);
  if (!hit) return "[]";
  return join_array(attachments_of(*hit));
}

}  // namespace tervalo::engine

/*
 * Turns message items from the page into cache entries (EmailIndex), then returns them as JSON or
 * stores them. An item with a _tagName member is read as an element tree of _children, _tagName,
 * _text and attribute members. Any other item is read as a flat summary with uid, from, to, cc,
 * subject, size, date and flags members. Both readers give an ItemFields, from which
 * buildEmailIndex derives lower-cased addresses, subjectLower, the priority, the attachment,
 * calendar and signature marks, and the flag fields. The three exports parse their text with
 * json::parse and either write the entries or put them into the current store's folder table.
 */
#include "cache/email_index.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "cache/cache_slot.hpp"
#include "cache/entry_flags.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "utils/element_json.hpp"
#include "utils/host.hpp"
#include "utils/number_text.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine {

namespace cache {

namespace {

constexpr std::string_view white_space = " \t\n\r\f\v";

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(white_space);
  // Text made only of white space trims to an empty view.
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(white_space) - first + 1);
}

std::string_view string_member(const json::Value& value, std::string_view key) {
  const json::Value* member = value.find(key);
  // A missing member and a member that is not a string both read as empty, just like an empty
  // string.
  return member != nullptr && member->is_string() ? std::string_view(member->as_string())
                                                  : std::string_view();
}

// An unsigned decimal below 2^64, one leading "+" allowed, nothing else.
std::uint64_t read_unsigned(std::string_view text) {
  // "+42" gives 42. "42x", "", "+", "-1" and values of 2^64 or more all give 0, so 0 also means
  // "did not read".
  if (text.starts_with('+')) text.remove_prefix(1);
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return value;
}

const json::Array& children_of(const json::Value& element) {
  // The static empty array lets a reference be returned even when _children is missing or is not
  // an array.
  static const json::Array none;
  const json::Value* children = element.find("_children");
  return children != nullptr && children->is_array() ? children->as_array() : none;
}

bool has_tag(const json::Value& child, std::string_view tag) {
  return string_member(child, "_tagName") == tag;
}

// "name <address>" for a child with a realName. A name holding "," or ";" is quoted, so that
// splitting the address list does not take part of the name for another address.
std::string address_form(const json::Value& child) {
  const std::string_view text = string_member(child, "_text");
  const json::Value* real_name = child.find("realName");
  if (real_name == nullptr || !real_name->is_string()) return std::string(text);
  const std::string& name = real_name->as_string();
  // With realName "Doe, Jane" and text a@b, the result is "Doe, Jane" in quotes followed by <a@b>.
  // mailAddressList then skips the comma inside the quotes.
  const bool quote = name.find_first_of(",;") != std::string::npos;
  std::string form = quote ? "\"" + name + "\"" : name;
  return form + " <" + std::string(text) + ">";
}

const json::Value* first_child(const json::Value& element, std::string_view tag) {
  for (const json::Value& child : children_of(element)) {
    // Only the first child with the tag counts; any later ones are ignored.
    if (has_tag(child, tag)) return &child;
  }
  return nullptr;
}

std::string value_of(const json::Value& element, std::string_view tag) {
  const json::Value* child = first_child(element, tag);
  return child == nullptr ? std::string() : address_form(*child);
}

std::string values_of(const json::Value& element, std::string_view tag) {
  std::string joined;
  for (const json::Value& child : children_of(element)) {
    if (!has_tag(child, tag)) continue;
    std::string value = address_form(child);
    // Empty values are skipped, so no stray ", " separators appear.
    if (value.empty()) continue;
    if (!joined.empty()) joined += ", ";
    joined += value;
  }
  return joined;
}

std::vector<std::string> element_flags(std::string_view text) {
  std::string cleaned(text);
  // Parentheses are removed anywhere in the text, not only at its ends.
  std::erase_if(cleaned, [](char c) { return c == '(' || c == ')'; });
  std::vector<std::string> flags;
  std::string_view rest = trim(cleaned);
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view piece = trim(rest.substr(0, comma));
    // "(\Seen, -\Draft, $Work)" gives \Seen and $Work. A piece starting with '-' is dropped, and
    // so is an empty piece between two commas.
    if (!piece.empty() && !piece.starts_with('-')) flags.emplace_back(piece);
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return flags;
}

// Field values read from the item, before the derived fields are added.
struct ItemFields {
  std::string uid, from, to, cc, subject, replyTo, color, messageId, references, contentType;
  std::string priority;
  // date and size stay 0 when the item gives none.
  double date = 0;
  std::string dateStr;
  std::uint64_t size = 0;
  std::vector<std::string> flags;
};

bool is_readable_element(const json::Value& item) {
  // The item is written back to JSON and must pass parseElementJson. This costs one write and one
  // parse per element item.
  return parseElementJson(json::write(item)).has_value();
}

ItemFields read_element(const json::Value& item) {
  ItemFields fields;
  if (!is_readable_element(item)) {
    // An element that does not pass gives only the placeholder subject, with an empty uid, so its
    // id is the folder followed by ":".
    fields.subject = "(No Subject)";
    return fields;
  }
  fields.uid = std::string(string_member(item, "UID"));
  fields.from = value_of(item, "E-From");
  fields.to = values_of(item, "E-To");
  fields.cc = values_of(item, "E-Cc");
  fields.subject = value_of(item, "Subject");
  // The placeholder is given to element items only; a summary without a subject keeps it empty.
  if (fields.subject.empty()) fields.subject = "(No Subject)";
  fields.replyTo = value_of(item, "Reply-To");
  // Reply-To is preferred; E-Reply-To is read only when Reply-To gives nothing.
  if (fields.replyTo.empty()) fields.replyTo = value_of(item, "E-Reply-To");
  fields.priority = value_of(item, "Pty");
  fields.color = value_of(item, "X-Color");
  fields.contentType = value_of(item, "Content-Type");
  fields.messageId = value_of(item, "Message-ID");
  fields.references = value_of(item, "References");
  if (const json::Value* date = first_child(item, "INTERNALDATE")) {
    const json::Value* local = date->find("localTime");
    // A string localTime is preferred over the element's _text.
    const std::string_view text = local != nullptr && local->is_string()
                                      ? std::string_view(local->as_string())
                                      : string_member(*date, "_text");
    std::tie(fields.date, fields.dateStr) = readIndexDate(text);
  }
  if (const json::Value* size = first_child(item, "SIZE"))
    fields.size = read_unsigned(string_member(*size, "_text"));
  if (const json::Value* flags = first_child(item, "FLAGS"))
    fields.flags = element_flags(string_member(*flags, "_text"));
  return fields;
}

ItemFields read_summary(const json::Value& item) {
  ItemFields fields;
  fields.uid = std::string(string_member(item, "uid"));
  fields.from = std::string(string_member(item, "from"));
  fields.to = std::string(string_member(item, "to"));
  fields.cc = std::string(string_member(item, "cc"));
  fields.subject = std::string(string_member(item, "subject"));
  if (const json::Value* size = item.find("size")) {
    // Only a whole number that is not negative sets the size. A float, a negative number or a
    // string leaves it 0.
    if (size->kind() == json::Kind::unsigned_integer) fields.size = size->as_big_uint();
    if (size->kind() == json::Kind::integer && size->as_int() >= 0)
      fields.size = static_cast<std::uint64_t>(size->as_int());
  }
  if (const json::Value* date = item.find("date")) {
    // Only a string date fills dateStr. A numeric date is taken as the millisecond value as it
    // stands, and dateStr stays empty.
    if (date->is_string()) std::tie(fields.date, fields.dateStr) = readIndexDate(date->as_string());
    if (date->kind() == json::Kind::integer) fields.date = static_cast<double>(date->as_int());
    if (date->kind() == json::Kind::unsigned_integer)
      fields.date = static_cast<double>(date->as_big_uint());
    if (date->is_float()) fields.date = date->as_double();
  }
  if (const json::Value* flags = item.find("flags"); flags != nullptr && flags->is_array()) {
    for (const json::Value& flag : flags->as_array()) {
      if (flag.is_string()) fields.flags.push_back(flag.as_string());
    }
  }
  const json::Value* attachment = item.find("hasAttachment");
  // A true hasAttachment adds the flag only when it is not already listed, so it never appears
  // twice.
  if (attachment != nullptr && attachment->is_bool() && attachment->as_bool() &&
      std::ranges::find(fields.flags, "$HasAttachment") == fields.flags.end()) {
    fields.flags.emplace_back("$HasAttachment");
  }
  return fields;
}

bool has_any_flag(const std::vector<std::string>& flags,
                  std::initializer_list<std::string_view> wanted) {
  return std::ranges::any_of(flags, [&](const std::string& flag) {
    // The comparison is exact and case-sensitive.
    return std::ranges::find(wanted, std::string_view(flag)) != wanted.end();
  });
}

// A date field at fixed bytes; fallback when it does not read as a whole number.
std::int64_t date_field(std::string_view text, std::size_t at, std::size_t length,
                        std::int64_t fallback) {
  // The fields are read at fixed offsets. Every caller has first made sure the text holds at least
  // 19 bytes.
  return parse_int64(text.substr(at, length)).value_or(fallback);
}

bool is_leap(std::int64_t year) {
  // The Gregorian rule: 2000 is a leap year, 1900 is not.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

}  // namespace

std::pair<double, std::string> readIndexDate(std::string_view text) {
  if (text.empty()) return {0, std::string()};
  std::string date_text(text);
  // The compact form has at least 15 bytes, a 'T' at byte 8, and nothing but digits and 'T'. Its
  // digits 0-3, 4-5 and 6-7 become year, month and day, and digits 9-10, 11-12 and 13-14 become
  // hour, minute and second, joined with '-', 'T' and ':'.
  const bool compact = text.size() >= 15 && text[8] == 'T' && std::ranges::all_of(text, [](char c) {
                         return (c >= '0' && c <= '9') || c == 'T';
                       });
  if (compact) {
    date_text = std::string(text.substr(0, 4)) + "-" + std::string(text.substr(4, 2)) + "-" +
                std::string(text.substr(6, 2)) + "T" + std::string(text.substr(9, 2)) + ":" +
                std::string(text.substr(11, 2)) + ":" + std::string(text.substr(13, 2));
  }
  // A shorter text gives date 0 but is still kept as dateStr.
  if (date_text.size() < 19) return {0, date_text};
  // A field that does not read falls back to year 2000, month 1, day 1, or zero for the time.
  const std::int64_t year = date_field(date_text, 0, 4, 2000);
  const std::int64_t month = date_field(date_text, 5, 2, 1);
  const std::int64_t day = date_field(date_text, 8, 2, 1);
  const std::int64_t hour = date_field(date_text, 11, 2, 0);
  const std::int64_t minute = date_field(date_text, 14, 2, 0);
  const std::int64_t second = date_field(date_text, 17, 2, 0);
  constexpr std::array<std::int64_t, 12> month_days = {31, 28, 31, 30, 31, 30,
                                                       31, 31, 30, 31, 30, 31};
  // Days before 1 January of the year, counted from the Unix epoch. For year 1970 this is 719050 +
  // 492 - 19 + 4 - 719527 = 0.
  std::int64_t days = 365 * year + (year - 1) / 4 - (year - 1) / 100 + (year - 1) / 400 - 719527;
  // Months past the year's end count as the whole year, so that any text gives a finite date.
  const std::int64_t last_month = std::min<std::int64_t>(month, 13);
  for (std::int64_t m = 1; m < last_month; ++m) days += month_days[static_cast<std::size_t>(m - 1)];
  // The leap day is added for any month from 3 up, including a month past 12.
  if (month >= 3 && is_leap(year)) days += 1;
  days += day - 1;
  // Day 0 at hour 1, minute 2, second 3 gives (62 * 60000) + 3000 = 3723000 ms. Anything after the
  // 19th byte, such as an offset, is ignored, so the fields count as UTC.
  const double date =
      static_cast<double>(((days * 24 + hour) * 60 + minute) * 60000 + second * 1000);
  return {date, date_text};
}

std::string mailAddressOf(std::string_view text) {
  // "Jane <A@B>" gives "a@b". An unclosed '<' falls back to the whole trimmed text.
  const auto open = text.find('<');
  if (open != std::string_view::npos) {
    const auto close = text.find('>', open + 1);
    if (close != std::string_view::npos)
      return to_lower_case(text.substr(open + 1, close - open - 1));
  }
  return to_lower_case(trim(text));
}

std::vector<std::string> mailAddressList(std::string_view text) {
  std::vector<std::string> addresses;
  auto take = [&](std::string_view piece) {
    piece = trim(piece);
    if (piece.empty()) return;
    std::string address = mailAddressOf(piece);
    if (!address.empty()) addresses.push_back(std::move(address));
  };
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A comma inside double quotes does not split the list. So "Doe, J" followed by <a@b>, then
    // c@d, gives a@b and c@d.
    if (text[i] == '"') quoted = !quoted;
    if (text[i] == ',' && !quoted) {
      take(text.substr(start, i - start));
      start = i + 1;
    }
  }
  take(text.substr(start));
  return addresses;
}

std::string entryPriority(std::string_view text) {
  // Matching ignores case. Any other text, including "3" and the empty text, gives normal.
  const std::string lower = to_lower_case(text);
  if (lower == "high" || lower == "1" || lower == "2") return "high";
  if (lower == "low" || lower == "4" || lower == "5") return "low";
  return "normal";
}

EmailIndex buildEmailIndex(const json::Value& item, std::string_view folder,
                           std::string_view username, double now) {
  // The presence of _tagName alone chooses the element reader over the summary reader.
  ItemFields fields = item.find("_tagName") != nullptr ? read_element(item) : read_summary(item);
  EmailIndex entry;
  // The id is the folder, ':' and the uid, so entries are distinct only when their uids differ
  // within a folder.
  entry.id = std::string(folder) + ":" + fields.uid;
  entry.folder = std::string(folder);
  entry.uid = std::move(fields.uid);
  entry.username = std::string(username);
  // Each derived field is computed before its source text is moved into the entry.
  entry.fromEmail = mailAddressOf(fields.from);
  entry.from = std::move(fields.from);
  entry.toEmails = mailAddressList(fields.to);
  entry.to = std::move(fields.to);
  entry.ccEmails = mailAddressList(fields.cc);
  entry.cc = std::move(fields.cc);
  entry.replyTo = std::move(fields.replyTo);
  entry.subjectLower = to_lower_case(fields.subject);
  entry.subject = std::move(fields.subject);
  entry.date = fields.date;
  entry.dateStr = std::move(fields.dateStr);
  entry.size = fields.size;
  entry.flags = std::move(fields.flags);
  // This runs once the flags are in place and before the priority and attachment fields are set.
  derive_flag_fields(entry);
  entry.priority = entryPriority(fields.priority);
  entry.color = std::move(fields.color);
  const std::string& type = fields.contentType;
  // The attachment mark comes from any of three exact flags, or from a content type containing
  // multipart/mixed, compared with case.
  entry.hasAttachment =
      has_any_flag(entry.flags, {"$HasAttachment", "Attachment", "$Attachment"}) ||
      type.find("multipart/mixed") != std::string::npos;
  entry.isCalendarEvent = type.find("text/calendar") != std::string::npos;
  entry.isSigned = type.find("multipart/signed") != std::string::npos;
  entry.messageId = std::move(fields.messageId);
  entry.references = std::move(fields.references);
  entry.contentType = std::move(fields.contentType);
  // now comes from the caller, so every entry of one batch gets the same cachedAt.
  entry.cachedAt = now;
  return entry;
}

}  // namespace cache

std::string createEmailIndex(std::string_view item_json, std::string_view folder,
                             std::string_view username) {
  const auto item = json::parse(item_json);
  // Text that does not parse gives "{}".
  if (!item) return "{}";
  cache::EntryReadBuffers lists;
  std::string out;
  cache::append_entry_json(
      out, cache::view_of(cache::buildEmailIndex(*item, folder, username, host::now_ms()), lists));
  return out;
}

std::string createEmailIndexBatch(std::string_view items_json, std::string_view folder,
                                  std::string_view username) {
  const auto items = json::parse(items_json);
  // Both unparsable text and a value that is not an array give "[]".
  if (!items || !items->is_array()) return "[]";
  const double now = host::now_ms();
  std::vector<cache::EmailIndex> entries;
  // All entries are built first. They are then viewed one at a time through the shared lists
  // buffers while being written.
  for (const json::Value& item : items->as_array())
    entries.push_back(cache::buildEmailIndex(item, folder, username, now));
  cache::EntryReadBuffers lists;
  std::string out = "[";
  cache::append_entries_json(
      out,
      [&](auto visit) {
        for (const cache::EmailIndex& entry : entries) visit(cache::view_of(entry, lists));
      },
      1);
  out += ']';
  return out;
}

std::uint32_t cacheIndexAndStore(std::string_view items_json, std::string_view folder,
                                 std::string_view username) {
  const auto items = json::parse(items_json);
  cache::CacheStore* store = cache::current_store();
  // 0 is answered both on failure and for an empty array.
  if (!items || !items->is_array() || store == nullptr) return 0;
  const double now = host::now_ms();
  // The folder is created when absent, and the cache is marked changed even when no item is given.
  cache::EntryTable& target = store->folders[std::string(folder)].emails;
  cache::EntryReadBuffers lists;
  for (const json::Value& item : items->as_array()) {
    const cache::EmailIndex entry = cache::buildEmailIndex(item, folder, username, now);
    // Each entry is put under its uid, so an item whose uid is already in the folder, or is
    // repeated in the batch, is stored again under that uid.
    target.put(entry.uid, cache::view_of(entry, lists), store->pool);
  }
  cache::mark_dirty();
  // The answer is the number of items given, not the number of distinct uids stored.
  return static_cast<std::uint32_t>(items->as_array().size());
}

}  // namespace tervalo::engine

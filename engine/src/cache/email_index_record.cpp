/*
 * Reads and writes the JSON form of cache entries, driven by one table of 36 fields. read_entry
 * passes each key's index to read_field, which fills an EntryView whose texts point either into
 * the reader's text or into EntryReadBuffers; view_of builds the same kind of view from an
 * EmailIndex. Writing takes two passes: entry_json_bound measures and write_entry_json writes into
 * raw memory, so both must walk the fields the same way and the bound must never be less than what
 * is written. write_literal and general_double_text reuse static strings between calls.
 */
#include "cache/email_index_record.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "json/json_record_reader.hpp"
#include "json/json_record_writer.hpp"
#include "json/json_write.hpp"

namespace tervalo::engine::cache {

namespace {

// The kind picks how read_field reads a value and how the bound and writer size and write it.
enum class Kind : std::uint8_t { text, list, mark, date, size, body_text, cached_at };

struct Field {
  std::string_view name;
  Kind kind;
  // Only the member matching kind is used: text for text, list and body_text fields, mark for mark
  // fields.
  Text text = Text::count;
  Mark mark = Mark::read;
};

// The entry's fields in the order of its JSON form.
constexpr std::array<Field, 36> fields = {{
    {"id", Kind::text, Text::id},
    {"folder", Kind::text, Text::folder},
    {"uid", Kind::text, Text::uid},
    {"username", Kind::text, Text::username},
    {"from", Kind::text, Text::from},
    {"fromEmail", Kind::text, Text::fromEmail},
    {"to", Kind::text, Text::to},
    {"toEmails", Kind::list, Text::toEmails},
    {"cc", Kind::text, Text::cc},
    {"ccEmails", Kind::list, Text::ccEmails},
    {"replyTo", Kind::text, Text::replyTo},
    {"subject", Kind::text, Text::subject},
    {"subjectLower", Kind::text, Text::subjectLower},
    {"date", Kind::date},
    {"dateStr", Kind::text, Text::dateStr},
    {"size", Kind::size},
    {"flags", Kind::list, Text::flags},
    {"read", Kind::mark, Text::count, Mark::read},
    {"flagged", Kind::mark, Text::count, Mark::flagged},
    {"answered", Kind::mark, Text::count, Mark::answered},
    {"forwarded", Kind::mark, Text::count, Mark::forwarded},
    {"draft", Kind::mark, Text::count, Mark::draft},
    {"junk", Kind::mark, Text::count, Mark::junk},
    {"deleted", Kind::mark, Text::count, Mark::deleted},
    {"labels", Kind::list, Text::labels},
    {"priority", Kind::text, Text::priority},
    {"color", Kind::text, Text::color},
    {"hasAttachment", Kind::mark, Text::count, Mark::hasAttachment},
    {"messageId", Kind::text, Text::messageId},
    {"references", Kind::text, Text::references},
    {"contentType", Kind::text, Text::contentType},
    {"isCalendarEvent", Kind::mark, Text::count, Mark::isCalendarEvent},
    {"isSigned", Kind::mark, Text::count, Mark::isSigned},
    {"bodyText", Kind::body_text, Text::bodyText},
    {"bodyIndexed", Kind::mark, Text::count, Mark::bodyIndexed},
    {"cachedAt", Kind::cached_at},
}};

// Position of bodyText in fields (id is 0, cachedAt is 35); it must move with the table if fields
// are reordered.
constexpr std::size_t body_text_field = 33;

// Every field but bodyText is required.
constexpr std::array<json::FieldRule, 36> field_rules = [] {
  std::array<json::FieldRule, 36> rules{};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    rules[i] = {fields[i].name,
                i == body_text_field ? json::Presence::optional : json::Presence::required};
  }
  return rules;
}();
constexpr json::RecordShape shape{"EmailIndex", field_rules, false};

// What precedes each field's value: `{"id":` for the first, `,"name":` for the others.
const std::array<std::string, 36>& key_prefixes() {
  // Built on first use, so each write copies ready-made bytes, e.g. `,"folder":` for the second
  // field.
  static const std::array<std::string, 36> prefixes = [] {
    std::array<std::string, 36> made;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      made[i] = i == 0 ? "{" : ",";
      json::append_string_literal(made[i], fields[i].name);
      made[i] += ':';
    }
    return made;
  }();
  return prefixes;
}

// Compares addresses to tell whether the view points into the source text itself, which means the
// reader decoded no escapes.
bool is_in(std::string_view part, std::string_view whole) {
  return part.data() >= whole.data() && part.data() + part.size() <= whole.data() + whole.size();
}

json::Result<void> read_text(json::Reader& reader, EntryReadBuffers& buffers, EntryView& entry,
                             Text text) {
  auto value = reader.read_string_view();
  if (!value) return std::unexpected(value.error());
  // A view into the source holds no escapes, so the writer can copy it raw; a decoded text such as
  // a"b from "a\"b" is kept in buffers and marked escaped so it is escaped again on writing.
  if (is_in(*value, reader.text())) {
    entry[text] = *value;
    entry.escaped &= ~bit(text);
  } else {
    // Decoded from escapes: the reader's scratch space is reused by the next read.
    std::string& kept = buffers.texts[static_cast<std::size_t>(text)];
    kept.assign(*value);
    entry[text] = kept;
    entry.escaped |= bit(text);
  }
  return {};
}

json::Result<void> read_list(json::Reader& reader, EntryReadBuffers& buffers, EntryView& entry,
                             Text text) {
  // A list is held as its own compact JSON text, rebuilt element by element, so [ "a" , "b" ]
  // becomes ["a","b"]. The buffer of that Text is reused by the next entry read.
  std::string& list = buffers.texts[static_cast<std::size_t>(text)];
  list = "[";
  if (auto ok = reader.begin_array(); !ok) return ok;
  for (;;) {
    auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    auto element = reader.read_string_view();
    if (!element) return std::unexpected(element.error());
    // More than the opening bracket means an element is already written and needs a comma first.
    if (list.size() > 1) list += ',';
    json::append_string_literal(list, *element);
  }
  list += ']';
  entry[text] = list;
  return {};
}

json::Result<void> read_mark(json::Reader& reader, EntryView& entry, Mark mark) {
  auto value = reader.read_bool();
  if (!value) return std::unexpected(value.error());
  entry.set(mark, *value);
  return {};
}

json::Result<void> read_double(json::Reader& reader, double& out) {
  auto value = reader.read_f64();
  if (!value) return std::unexpected(value.error());
  out = *value;
  return {};
}

json::Result<void> read_field(json::Reader& reader, EntryReadBuffers& buffers, EntryView& entry,
                              const Field& field) {
  switch (field.kind) {
    case Kind::text:
      return read_text(reader, buffers, entry, field.text);
    case Kind::list:
      return read_list(reader, buffers, entry, field.text);
    case Kind::mark:
      return read_mark(reader, entry, field.mark);
    case Kind::date:
      return read_double(reader, entry.date);
    case Kind::cached_at:
      return read_double(reader, entry.cachedAt);
    case Kind::size: {
      auto size = reader.read_u64();
      if (!size) return std::unexpected(size.error());
      entry.size = *size;
      return {};
    }
    case Kind::body_text: {
      // A null bodyText clears hasBodyText so the writer leaves the key out. A missing key leaves
      // the flag false because read_entry reset the entry.
      auto token = reader.peek();
      if (!token) return std::unexpected(token.error());
      if (*token == json::Token::null) {
        entry.set(Mark::hasBodyText, false);
        entry[Text::bodyText] = {};
        return reader.read_null();
      }
      entry.set(Mark::hasBodyText, true);
      return read_text(reader, buffers, entry, Text::bodyText);
    }
  }
  return {};
}

// Length of the JSON string literal of text, quotation marks included.
std::size_t literal_length(std::string_view text, bool escaped) {
  // Unescaped text needs only its two quotation marks. Each two-character escape adds 1 and each
  // other control byte adds 5, so a\nb counts 3 + 2 + 1 = 6.
  std::size_t length = text.size() + 2;
  if (!escaped) return length;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\' || c == '\b' || c == '\t' || c == '\n' || c == '\f' || c == '\r') {
      length += 1;
    } else if (byte < 0x20) {
      length += 5;
    }
  }
  return length;
}

char* write_literal(char* out, std::string_view text, bool escaped) {
  if (escaped) {
    // Rare: texts read from escapes or holding quotation marks or control characters.
    static std::string literal;
    literal.clear();
    json::append_string_literal(literal, text);
    std::memcpy(out, literal.data(), literal.size());
    return out + literal.size();
  }
  *out++ = '"';
  std::memcpy(out, text.data(), text.size());
  out += text.size();
  *out++ = '"';
  return out;
}

// The longest number text: a sign, 17 digits, a point, an exponent.
constexpr std::size_t number_bound = 32;

// Whole numbers of milliseconds, the usual dates, are written without the general
// shortest-digits search: their text is the integer followed by ".0".
bool is_plain_integer(double value) {
  // Above 2^53 not every integer is representable. Zero is excluded so that -0.0 takes the general
  // path and keeps its sign.
  constexpr double exact_integers = 9007199254740992.0;  // 2^53
  return value != 0 && std::abs(value) < exact_integers && std::trunc(value) == value;
}

std::size_t decimal_digits(std::uint64_t value) {
  std::size_t digits = 1;
  for (; value >= 10; value /= 10) ++digits;
  return digits;
}

// The general text of a double, in a buffer reused from call to call.
std::string_view general_double_text(double value) {
  // Reused between calls; the returned view lasts only until the next call. double_length and
  // write_double each compute the text again.
  static std::string text;
  text.clear();
  json::append_double(text, value);
  return text;
}

// Exact, so that the text of a whole cache is allocated at its size: the file the page saves
// is such a text, and an export of the same size then fits where the loaded text was.
std::size_t double_length(double value) {
  if (!is_plain_integer(value)) return general_double_text(value).size();
  // The sign, the digits and ".0": 1700000000000 gives 13 + 2 = 15, and -5 gives 1 + 1 + 2 = 4.
  return (value < 0 ? 1 : 0) + decimal_digits(static_cast<std::uint64_t>(std::abs(value))) + 2;
}

char* write_double(char* out, double value) {
  if (is_plain_integer(value)) {
    // The value is below 2^53 in magnitude, so it fits int64 exactly and prints as the same
    // integer that double_length counted.
    out = std::to_chars(out, out + number_bound, static_cast<std::int64_t>(value)).ptr;
    *out++ = '.';
    *out++ = '0';
    return out;
  }
  const std::string_view text = general_double_text(value);
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

}  // namespace

// Quotation marks, backslashes and bytes below 0x20 are the only bytes this test treats as needing
// escaping. Bytes of 0x7F and above count as plain.
bool needs_escaping(std::string_view text) {
  return std::ranges::any_of(
      text, [](char c) { return c == '"' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

json::Result<void> read_entry(json::Reader& reader, EntryReadBuffers& buffers, EntryView& entry) {
  // Resetting clears the texts, marks and escaped bits of the previous entry; an absent bodyText
  // then leaves hasBodyText false.
  entry = EntryView();
  // field_rules follows the order of fields, so the index read_record passes selects the matching
  // Field.
  return json::read_record(reader, shape, [&](json::Reader& r, std::size_t index) {
    return read_field(r, buffers, entry, fields[index]);
  });
}

EntryView view_of(const EmailIndex& e, EntryReadBuffers& lists) {
  EntryView entry;
  auto text = [&](Text which, std::string_view value) {
    entry[which] = value;
    // Only texts with characters to escape are marked; the writer copies the others between
    // quotation marks without scanning them.
    if (needs_escaping(value)) entry.escaped |= bit(which);
  };
  auto list = [&](Text which, const std::vector<std::string>& values) {
    std::string& written = lists.texts[static_cast<std::size_t>(which)];
    written.clear();
    // Lists are encoded into lists once, so the view refers both to e's strings and to these
    // buffers. Both must outlive the view.
    json::append_text_list(written, values);
    entry[which] = written;
  };
  text(Text::id, e.id);
  text(Text::folder, e.folder);
  text(Text::uid, e.uid);
  text(Text::username, e.username);
  text(Text::from, e.from);
  text(Text::fromEmail, e.fromEmail);
  text(Text::to, e.to);
  list(Text::toEmails, e.toEmails);
  text(Text::cc, e.cc);
  list(Text::ccEmails, e.ccEmails);
  text(Text::replyTo, e.replyTo);
  text(Text::subject, e.subject);
  text(Text::subjectLower, e.subjectLower);
  text(Text::dateStr, e.dateStr);
  list(Text::flags, e.flags);
  list(Text::labels, e.labels);
  text(Text::priority, e.priority);
  text(Text::color, e.color);
  text(Text::messageId, e.messageId);
  text(Text::references, e.references);
  text(Text::contentType, e.contentType);
  // Without bodyText the text stays empty and the cleared hasBodyText makes the bound and the
  // writer skip the key.
  if (e.bodyText) text(Text::bodyText, *e.bodyText);
  entry.set(Mark::hasBodyText, e.bodyText.has_value());
  entry.set(Mark::read, e.read);
  entry.set(Mark::flagged, e.flagged);
  entry.set(Mark::answered, e.answered);
  entry.set(Mark::forwarded, e.forwarded);
  entry.set(Mark::draft, e.draft);
  entry.set(Mark::junk, e.junk);
  entry.set(Mark::deleted, e.deleted);
  entry.set(Mark::hasAttachment, e.hasAttachment);
  entry.set(Mark::isCalendarEvent, e.isCalendarEvent);
  entry.set(Mark::isSigned, e.isSigned);
  entry.set(Mark::bodyIndexed, e.bodyIndexed);
  entry.date = e.date;
  entry.size = e.size;
  entry.cachedAt = e.cachedAt;
  return entry;
}

std::size_t entry_json_bound(const EntryView& entry) {
  const auto& prefixes = key_prefixes();
  // bodyText is never first, so skipping it never removes the prefix that holds the opening brace.
  std::size_t bound = 1;  // the closing brace
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    // Must match the skip in write_entry_json, or the bound would count bytes that are never
    // written.
    if (field.kind == Kind::body_text && !entry.has(Mark::hasBodyText)) continue;
    bound += prefixes[i].size();
    switch (field.kind) {
      case Kind::text:
      case Kind::body_text:
        bound += literal_length(entry[field.text], (entry.escaped & bit(field.text)) != 0);
        break;
      case Kind::list:
        bound += entry[field.text].size();
        break;
      case Kind::mark:
        // The length of "true" or "false".
        bound += entry.has(field.mark) ? 4 : 5;
        break;
      case Kind::date:
        bound += double_length(entry.date);
        break;
      case Kind::cached_at:
        bound += double_length(entry.cachedAt);
        break;
      case Kind::size:
        // Integers are written without a sign or fraction, so the digit count is exact: 4096
        // counts 4.
        bound += decimal_digits(entry.size);
        break;
    }
  }
  return bound;
}

char* write_entry_json(char* out, const EntryView& entry) {
  const auto& prefixes = key_prefixes();
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const Field& field = fields[i];
    if (field.kind == Kind::body_text && !entry.has(Mark::hasBodyText)) continue;
    // The first prefix carries the opening brace, so no separate write opens the object.
    std::memcpy(out, prefixes[i].data(), prefixes[i].size());
    out += prefixes[i].size();
    switch (field.kind) {
      case Kind::text:
      case Kind::body_text:
        out = write_literal(out, entry[field.text], (entry.escaped & bit(field.text)) != 0);
        break;
      case Kind::list: {
        const std::string_view list = entry[field.text];
        std::memcpy(out, list.data(), list.size());
        out += list.size();
        break;
      }
      case Kind::mark: {
        const std::string_view word = entry.has(field.mark) ? "true" : "false";
        std::memcpy(out, word.data(), word.size());
        out += word.size();
        break;
      }
      case Kind::date:
        out = write_double(out, entry.date);
        break;
      case Kind::cached_at:
        out = write_double(out, entry.cachedAt);
        break;
      case Kind::size:
        // A uint64 needs at most 20 digits, within the number_bound limit given to to_chars.
        out = std::to_chars(out, out + number_bound, entry.size).ptr;
        break;
    }
  }
  *out++ = '}';
  return out;
}

void append_entry_json(std::string& out, const EntryView& entry) {
  // Uses the two-pass appender with one entry, so the string grows once by the bound and is
  // trimmed to what was written.
  append_entries_json(out, [&](auto visit) { visit(entry); });
}

}  // namespace tervalo::engine::cache

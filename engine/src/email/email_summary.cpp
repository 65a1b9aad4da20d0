/*
 * Turns folder-report items, parsed into `MailElement`, into `Email` records and their JSON.
 * `emailFromFolderReport` maps the item's child elements and attributes onto the record and skips
 * empty placeholder items. `parseEmailSummary` and `parseEmailSummaries` handle parsing and
 * writing for one item or an array. The remaining functions each take a small JSON payload: one
 * picks folder, mode and uid; one returns the first email text from an array; one drops flags
 * marked as removed.
 */
#include "email/email_summary.hpp"

#include <algorithm>

#include "email/mail_text.hpp"
#include "json/json_parse.hpp"
#include "json/json_write.hpp"
#include "utils/server_date.hpp"
#include "utils/utf8.hpp"

namespace tervalo::engine {

namespace {

// Byte limit for the `_preview` text in a decoding failure.
constexpr std::size_t preview_bytes = 200;

// Parentheses are removed wherever they appear. For example, "(Seen, Flagged, -Draft)" becomes
// ["Seen", "Flagged"].
std::vector<std::string> parse_flags(std::string_view flags_text) {
  std::string bare;
  for (char c : flags_text) {
    if (c != '(' && c != ')') bare += c;
  }
  std::vector<std::string> flags;
  const std::string_view rest = trim_white_space(bare);
  if (rest.empty()) return flags;
  for (std::string_view piece : split_at(rest, ',')) {
    piece = trim_white_space(piece);
    // A "-" entry marks a flag the server reports as removed.
    if (!piece.empty() && piece.front() != '-') flags.emplace_back(piece);
  }
  return flags;
}

bool has_flag(const std::vector<std::string>& flags, std::string_view flag) {
  return std::find(flags.begin(), flags.end(), flag) != flags.end();
}

// The "localTime" attribute is preferred when it is present and non-empty; otherwise the element's
// text is used. With no INTERNALDATE element, the date is empty.
std::string receive_date(const MailElement& item) {
  const MailElement* date = firstChild(item, "INTERNALDATE");
  if (date == nullptr) return {};
  const std::optional<std::string_view> local_time = stringAttribute(*date, "localTime");
  return parseDate(local_time && !local_time->empty() ? *local_time : textOf(*date));
}

// Callers look for "_error" in the answer and take it as no record; the preview shows what
// arrived. Quotes become apostrophes so the answer reads plainly in a log.
std::string decoding_failure(std::string_view item_json, std::string_view message) {
  const auto apostrophes = [](std::string_view text) {
    std::string replaced(text);
    std::replace(replaced.begin(), replaced.end(), '"', '\'');
    return replaced;
  };
  std::string out = "{\"_error\":";
  json::append_string_literal(out, apostrophes("JSON decode error: " + std::string(message)));
  out += ",\"_preview\":";
  json::append_string_literal(out,
                              apostrophes(prefix_of_whole_characters(item_json, preview_bytes)));
  out += '}';
  return out;
}

}  // namespace

std::optional<Email> emailFromFolderReport(const MailElement& item, std::string_view folder) {
  Email email;
  email.from = firstChildValue(item, "E-From");
  email.subject = firstChildValue(item, "Subject");
  // The default subject is set before the check below, so an item whose subject really is "(No
  // Subject)" is judged the same way as one with none.
  if (email.subject.empty()) email.subject = "(No Subject)";
  const std::string size_text = firstChildValue(item, "SIZE");
  // An item with no sender, no subject, and a size that is missing or "0" is taken as empty and
  // yields no record.
  if (email.from.empty() && email.subject == "(No Subject)" &&
      (size_text.empty() || size_text == "0"))
    return std::nullopt;

  std::vector<std::string> to = childValues(item, "E-To");
  std::vector<std::string> cc = childValues(item, "E-Cc");
  std::vector<std::string> bcc = childValues(item, "E-Bcc");
  // `to` is always set, empty when there are no recipients; `toList`, `cc`, `ccList`, `bcc` and
  // `bccList` are set only when addresses exist.
  email.to = joinAddresses(to);
  if (!to.empty()) email.toList = std::move(to);
  if (!cc.empty()) {
    email.cc = joinAddresses(cc);
    email.ccList = std::move(cc);
  }
  if (!bcc.empty()) {
    email.bcc = joinAddresses(bcc);
    email.bccList = std::move(bcc);
  }
  email.date = receive_date(item);
  // A missing or non-numeric size becomes 0.
  email.size = parse_unsigned_decimal(size_text).value_or(0);
  email.flags = parse_flags(firstChildValue(item, "FLAGS"));
  email.read = has_flag(email.flags, "Seen");
  email.flagged = has_flag(email.flags, "Flagged");
  // Any of the three attachment flags, or a multipart/mixed content type, marks an attachment.
  email.hasAttachment =
      has_flag(email.flags, "$HasAttachment") || has_flag(email.flags, "Attachment") ||
      has_flag(email.flags, "$Attachment") ||
      firstChildValue(item, "Content-Type").find("multipart/mixed") != std::string::npos;
  // With no UID attribute, `uid` is left empty.
  email.uid = stringAttribute(item, "UID").value_or("");
  email.folder = folder;
  return email;
}

// Returns one of three answers: an `_error` object when the JSON cannot be read, "null" for a
// skipped item, or the record's JSON.
std::string parseEmailSummary(std::string_view item_json, std::string_view folder) {
  const auto item = readMailElement(item_json);
  if (!item) return decoding_failure(item_json, item.error());
  const std::optional<Email> email = emailFromFolderReport(*item, folder);
  if (!email) return "null";
  std::string out;
  writeEmail(out, *email);
  return out;
}

std::string parseEmailSummaries(std::string_view items_json, std::string_view folder) {
  const auto items = readMailElementArray(items_json);
  // Unlike the single-item form, a parse failure here gives an empty array with no error object.
  if (!items) return "[]";
  std::string out = "[";
  for (const MailElement& item : *items) {
    const std::optional<Email> email = emailFromFolderReport(item, folder);
    if (!email) continue;
    // A comma is added only once `out` holds more than "[", so skipped items leave no stray
    // separators.
    if (out.size() > 1) out += ',';
    writeEmail(out, *email);
  }
  out += ']';
  return out;
}

std::string processFolderReportItem(std::string_view data_json) {
  // A parse failure becomes an empty `Value`. The `text` lambda gives an empty view for missing or
  // non-string members, so all three members are always written, possibly empty.
  const json::Value data = json::parse(data_json).value_or(json::Value());
  const auto text = [&](std::string_view key) -> std::string_view {
    const json::Value* member = data.find(key);
    return member != nullptr && member->is_string() ? std::string_view(member->as_string())
                                                    : std::string_view();
  };
  std::string_view uid = text("UID");
  // "UID" is preferred, and "uid" is used only when "UID" is empty or missing.
  if (uid.empty()) uid = text("uid");
  std::string out = "{\"folder\":";
  json::append_string_literal(out, text("folder"));
  out += ",\"mode\":";
  json::append_string_literal(out, text("mode"));
  out += ",\"uid\":";
  json::append_string_literal(out, uid);
  out += '}';
  return out;
}

// Returns the first element, in array order, with a string "email" member, or failing that a
// "_text" member; each element is checked for "email" before "_text". Returns empty when nothing
// matches or the input is not an array.
std::string processFallbackEmail(std::string_view data_json) {
  const auto data = json::parse(data_json);
  if (!data || !data->is_array()) return {};
  for (const json::Value& element : data->as_array()) {
    for (std::string_view key : {"email", "_text"}) {
      const json::Value* member = element.find(key);
      if (member != nullptr && member->is_string()) return member->as_string();
    }
  }
  return {};
}

// Keeps flags not starting with '-', in order: ["Seen", "-Draft"] gives ["Seen"]. Any non-string
// element makes the whole answer "[]".
std::string resolveFlags(std::string_view flags_json) {
  const auto flags = json::parse(flags_json);
  if (!flags || !flags->is_array()) return "[]";
  json::Array kept;
  for (const json::Value& flag : flags->as_array()) {
    if (!flag.is_string()) return "[]";
    if (!flag.as_string().starts_with('-')) kept.push_back(flag);
  }
  return json::write(kept);
}

}  // namespace tervalo::engine

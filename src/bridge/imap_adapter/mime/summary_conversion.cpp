/*
 * Turns one parsed IMAP FETCH response into a MessageSummary. It filters by UID according to the
 * variant, makes envelope texts valid UTF-8 and decodes their encoded words, and joins addresses
 * as mailbox@host. It also renames system flags and derives a has-attachments hint from the
 * fetched header text. ASCII input takes shortcuts that skip the UTF-8 repair copy.
 */
#include "bridge/imap_adapter/mime/summary_conversion.hpp"

#include <algorithm>

#include "bridge/imap_adapter/mime/mime_words.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

// Envelope texts are nearly always ASCII, which is valid UTF-8 as it stands: they are then
// taken without the conversion's copy. A summary is built per message of a sync pass.
bool is_ascii(std::string_view bytes) {
  // Example: "Café" holds a byte of 0x80 or above, so it goes through to_valid_utf8.
  return std::all_of(bytes.begin(), bytes.end(),
                     [](char byte) { return static_cast<unsigned char>(byte) < 0x80; });
}

void append_valid_utf8(std::string& out, std::string_view bytes) {
  if (is_ascii(bytes)) {
    out.append(bytes);
  } else {
    out.append(to_valid_utf8(bytes));
  }
}

// Whether `text` holds `needle` (lower-case ASCII) in any letter case. Replacing ill-formed
// UTF-8 never touches ASCII bytes, so the raw bytes answer as their converted text would.
bool contains_ignoring_ascii_case(std::string_view text, std::string_view needle) {
  // Only the text side is lowered, so the needle must already be lower case. Example:
  // "Multipart/MIXED" matches "multipart/mixed".
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                     [](char a, char b) { return ascii_lower(a) == b; }) != text.end();
}

// The header data of the response: the first BODY[HEADER...] item, else RFC822.HEADER.
const std::string* header_section(const imap::FetchData& fetched) {
  // Section names are matched by prefix in any case, so "HEADER.FIELDS (CONTENT-TYPE)" counts. A
  // section without data is passed over.
  for (const imap::BodySection& section : fetched.body_sections) {
    if (starts_with_ignoring_ascii_case(section.section, "HEADER") && section.data)
      return &*section.data;
  }
  return fetched.rfc822_header ? &*fetched.rfc822_header : nullptr;
}

// A plain text search over the header, not a parse. The slash must be present, so a file name such
// as "multipart-mixed.txt" doesn't match. With no header section, the hint is false.
bool announces_attachments(const imap::FetchData& fetched) {
  const std::string* header = header_section(fetched);
  if (!header) return false;
  return contains_ignoring_ascii_case(*header, "multipart/mixed") ||
         contains_ignoring_ascii_case(*header, "multipart/related");
}

}  // namespace

// Non-ASCII bytes are repaired before decoding, so decode_mime_words only receives valid UTF-8. A
// NIL text gives an empty string.
std::string envelope_text(const std::optional<std::string>& bytes) {
  if (!bytes) return std::string();
  return is_ascii(*bytes) ? decode_mime_words(*bytes) : decode_mime_words(to_valid_utf8(*bytes));
}

std::optional<MessageSummary> summarize_fetch(const imap::FetchData& fetched,
                                              std::string_view mailbox, SummaryVariant variant,
                                              std::uint32_t highest_uid) {
  // The UID is checked first because the highest_uid comparison dereferences it. Example: with
  // highest_uid 7, listing drops UID 7 and keeps UID 8, while search keeps both.
  if (!fetched.uid) return std::nullopt;
  if (variant != SummaryVariant::search && *fetched.uid <= highest_uid) return std::nullopt;
  if (!fetched.envelope) return std::nullopt;
  const imap::Envelope& envelope = *fetched.envelope;

  MessageSummary summary;
  summary.uid = std::to_string(*fetched.uid);
  summary.mailbox = std::string(mailbox);
  summary.subject = envelope_text(envelope.subject);
  summary.from = convert_address_list(envelope.from);
  summary.to = convert_address_list(envelope.to);
  summary.cc = convert_address_list(envelope.cc);
  // The date is only made valid UTF-8; it is neither decoded nor reformatted.
  summary.date = envelope.date ? to_valid_utf8(*envelope.date) : std::string();
  if (variant != SummaryVariant::sync && fetched.flags) summary.flags = flag_names(*fetched.flags);
  // A missing RFC822.SIZE gives 0.
  summary.size = fetched.rfc822_size.value_or(0);
  summary.has_attachments = announces_attachments(fetched);
  return summary;
}

std::vector<Address> convert_address_list(const imap::AddressList& addresses) {
  std::vector<Address> converted;
  if (!addresses) return converted;
  converted.reserve(addresses->size());
  for (const imap::Address& address : *addresses) {
    std::string email;
    // A NIL mailbox or host is treated as empty, and '@' is added only for a non-empty host.
    // Examples: ("Ann" NIL "ann" "") gives "ann", and an all-NIL structure gives an empty email.
    const std::string_view mailbox = address.mailbox ? *address.mailbox : std::string_view();
    const std::string_view host = address.host ? *address.host : std::string_view();
    email.reserve(mailbox.size() + 1 + host.size());
    append_valid_utf8(email, mailbox);
    if (!host.empty()) {
      email += '@';
      append_valid_utf8(email, host);
    }
    converted.push_back(Address{envelope_text(address.name), std::move(email)});
  }
  return converted;
}

std::string flag_to_name(std::string_view flag) {
  // The match is exact and case-sensitive, so a flag written in other letter case is returned
  // unchanged.
  static constexpr std::pair<std::string_view, std::string_view> kSystemFlags[] = {
      {"\\Seen", "Seen"},       {"\\Answered", "Answered"}, {"\\Flagged", "Flagged"},
      {"\\Deleted", "Deleted"}, {"\\Draft", "Draft"},       {"\\Recent", "Recent"},
      {"\\*", "MayCreate"},
  };
  for (const auto& [server_flag, name] : kSystemFlags) {
    if (flag == server_flag) return std::string(name);
  }
  return std::string(flag);
}

std::vector<std::string> flag_names(const std::vector<std::string>& flags) {
  std::vector<std::string> names;
  names.reserve(flags.size());
  // Keeps order and duplicates, one name per flag.
  for (const std::string& flag : flags) names.push_back(flag_to_name(flag));
  return names;
}

}  // namespace tervalo

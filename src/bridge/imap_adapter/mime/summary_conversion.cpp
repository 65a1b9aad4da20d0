#include "bridge/imap_adapter/mime/summary_conversion.hpp"

#include "bridge/imap_adapter/mime/mime_words.hpp"
#include "util/ascii.hpp"
#include "util/utf8.hpp"

namespace tervalo {
namespace {

// The header data of the response: the first BODY[HEADER...] item, else RFC822.HEADER.
const std::string* header_section(const imap::FetchData& fetched) {
  for (const imap::BodySection& section : fetched.body_sections) {
    if (starts_with_ignoring_ascii_case(section.section, "HEADER") && section.data)
      return &*section.data;
  }
  return fetched.rfc822_header ? &*fetched.rfc822_header : nullptr;
}

bool announces_attachments(const imap::FetchData& fetched) {
  const std::string* header = header_section(fetched);
  if (!header) return false;
  const std::string lowered = ascii_lowercase(to_valid_utf8(*header));
  return lowered.find("multipart/mixed") != std::string::npos ||
         lowered.find("multipart/related") != std::string::npos;
}

}  // namespace

std::string envelope_text(const std::optional<std::string>& bytes) {
  return bytes ? decode_mime_words(to_valid_utf8(*bytes)) : std::string();
}

std::optional<MessageSummary> summarize_fetch(const imap::FetchData& fetched,
                                              std::string_view mailbox, SummaryVariant variant,
                                              std::uint32_t highest_uid) {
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
  summary.date = envelope.date ? to_valid_utf8(*envelope.date) : std::string();
  if (variant != SummaryVariant::sync && fetched.flags) summary.flags = flag_names(*fetched.flags);
  summary.size = fetched.rfc822_size.value_or(0);
  summary.has_attachments = announces_attachments(fetched);
  return summary;
}

std::vector<Address> convert_address_list(const imap::AddressList& addresses) {
  std::vector<Address> converted;
  if (!addresses) return converted;
  converted.reserve(addresses->size());
  for (const imap::Address& address : *addresses) {
    std::string email = address.mailbox ? to_valid_utf8(*address.mailbox) : std::string();
    if (address.host && !address.host->empty()) email += "@" + to_valid_utf8(*address.host);
    converted.push_back(Address{envelope_text(address.name), std::move(email)});
  }
  return converted;
}

std::string flag_to_name(std::string_view flag) {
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
  for (const std::string& flag : flags) names.push_back(flag_to_name(flag));
  return names;
}

}  // namespace tervalo

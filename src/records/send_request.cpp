/*
 * Reads a SendRequest from a parsed value by describing its thirteen fields to the generic record
 * reader. It supplies a callback that sends each field index to the matching field reader. The
 * enum order and the kFields order must agree, because an index found by name or by array position
 * goes straight into the switch.
 */
#include "records/send_request.hpp"

#include <array>

#include "json/json_record_reader.hpp"

namespace tervalo {
namespace {

using json::Result;

// These are the positions in kFields and in the array form. A new field goes here and into kFields
// at the same place.
enum Field : std::size_t {
  kFrom,
  kTo,
  kCc,
  kBcc,
  kSubject,
  kTextBody,
  kHtmlBody,
  kAttachments,
  kInReplyTo,
  kReferences,
  kSaveToSent,
  kSignMessage,
  kEncryptMessage,
};

// Only attachments, sign_message and encrypt_message are defaulted. So the array form may leave
// out the last two flags, but not the optional in_reply_to and references before them.
constexpr std::array<json::FieldRule, 13> kFields = {{
    {"from", json::Presence::required},
    {"to", json::Presence::required},
    {"cc", json::Presence::required},
    {"bcc", json::Presence::required},
    {"subject", json::Presence::required},
    {"text_body", json::Presence::required},
    {"html_body", json::Presence::required},
    {"attachments", json::Presence::defaulted},
    {"in_reply_to", json::Presence::optional},
    {"references", json::Presence::optional},
    {"save_to_sent", json::Presence::required},
    {"sign_message", json::Presence::defaulted},
    {"encrypt_message", json::Presence::defaulted},
}};
constexpr json::RecordShape kShape{"SendRequest", kFields};

// Adapts readers that return a value to the store-in-place style the callback needs; on error the
// destination is left as it was.
template <class T>
Result<void> assign(Result<T> read, T& out) {
  if (!read) return std::unexpected(std::move(read.error()));
  out = std::move(*read);
  return {};
}

Result<void> read_field(const json::Value& value, std::size_t index, SendRequest& request) {
  switch (index) {
    case kFrom:
      return assign(address_from_value(value), request.from);
    case kTo:
      return assign(addresses_from_value(value), request.to);
    case kCc:
      return assign(addresses_from_value(value), request.cc);
    case kBcc:
      return assign(addresses_from_value(value), request.bcc);
    case kSubject:
      return json::text_from_value(value, request.subject);
    case kTextBody:
      return json::text_from_value(value, request.text_body);
    case kHtmlBody:
      return json::text_from_value(value, request.html_body);
    case kAttachments:
      return assign(attachments_from_value(value), request.attachments);
    case kInReplyTo:
      return json::optional_text_from_value(value, request.in_reply_to);
    case kReferences:
      return json::optional_text_from_value(value, request.references);
    case kSaveToSent:
      return json::bool_from_value(value, request.save_to_sent);
    case kSignMessage:
      return json::bool_from_value(value, request.sign_message);
    case kEncryptMessage:
      return json::bool_from_value(value, request.encrypt_message);
  }
  return {};
}

}  // namespace

// The request starts default-constructed, so fields that are never visited keep their defaults. On
// any error the partly filled request is discarded.
Result<SendRequest> read_send_request(const json::Value& msg) {
  SendRequest request;
  auto read =
      json::read_record(msg, kShape, [&request](const json::Value& value, std::size_t index) {
        return read_field(value, index, request);
      });
  if (!read) return std::unexpected(std::move(read.error()));
  return request;
}

}  // namespace tervalo

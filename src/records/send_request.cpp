#include "records/send_request.hpp"

#include <array>

#include "records/record_reading.hpp"

namespace tervalo {
namespace {

using json::Result;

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

constexpr std::array<FieldRule, 13> kFields = {{
    {"from", Presence::required},
    {"to", Presence::required},
    {"cc", Presence::required},
    {"bcc", Presence::required},
    {"subject", Presence::required},
    {"text_body", Presence::required},
    {"html_body", Presence::required},
    {"attachments", Presence::defaulted},
    {"in_reply_to", Presence::optional},
    {"references", Presence::optional},
    {"save_to_sent", Presence::required},
    {"sign_message", Presence::defaulted},
    {"encrypt_message", Presence::defaulted},
}};
constexpr RecordShape kShape{"SendRequest", kFields};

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
      return text_from_value(value, request.subject);
    case kTextBody:
      return text_from_value(value, request.text_body);
    case kHtmlBody:
      return text_from_value(value, request.html_body);
    case kAttachments:
      return assign(attachments_from_value(value), request.attachments);
    case kInReplyTo:
      return optional_text_from_value(value, request.in_reply_to);
    case kReferences:
      return optional_text_from_value(value, request.references);
    case kSaveToSent:
      return bool_from_value(value, request.save_to_sent);
    case kSignMessage:
      return bool_from_value(value, request.sign_message);
    case kEncryptMessage:
      return bool_from_value(value, request.encrypt_message);
  }
  return {};
}

}  // namespace

Result<SendRequest> read_send_request(const json::Value& msg) {
  SendRequest request;
  auto read =
      read_record_value(msg, kShape, [&request](const json::Value& value, std::size_t index) {
        return read_field(value, index, request);
      });
  if (!read) return std::unexpected(std::move(read.error()));
  return request;
}

}  // namespace tervalo

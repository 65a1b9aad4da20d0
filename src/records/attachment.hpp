#pragma once
// Attachments: the page's outgoing attachment with its bytes in Base64, and the descriptor of a
// received message's attachment (with the summary of an attached message, to any depth). The
// descriptors have a text form for the message cache and a value form for the page.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "json/json_result.hpp"
#include "json/json_value.hpp"

namespace tervalo {

// One attachment of an outgoing message, as the page sends it. Only read, never written.
struct AttachmentData {
  std::string filename;
  std::string content_type;  // "type/subtype"
  std::string data_base64;   // decoded only when the message is built

  friend bool operator==(const AttachmentData&, const AttachmentData&) = default;
};

struct AttachmentInfo;

// A message attached to another (a message/rfc822 part), summarised.
struct InnerEmail {
  std::string subject;
  std::string from;  // display text of the From addresses
  std::string to;
  std::string cc;
  std::string date;
  std::string html_body;
  std::string text_body;
  std::vector<AttachmentInfo> attachments;

  friend bool operator==(const InnerEmail&, const InnerEmail&) = default;
};

// One attachment of a received message, without its content.
struct AttachmentInfo {
  std::string id;  // the part number, in decimal; the page fetches the content by it
  std::string filename;
  std::string content_type;
  std::uint64_t size = 0;
  std::optional<InnerEmail> inner_email;  // set only for an attached message

  friend bool operator==(const AttachmentInfo&, const AttachmentInfo&) = default;
};

// Text form: [{"id","filename","content_type","size"[,"inner_email"]},...]; an absent
// inner_email is left out.
std::string write_attachment_list(const std::vector<AttachmentInfo>& attachments);
// Strict reading of the text form; errors end with " at line L column C".
json::Result<std::vector<AttachmentInfo>> read_attachment_info(std::string_view text);

// The page's outgoing attachments: a JSON array of AttachmentData records.
json::Result<std::vector<AttachmentData>> attachments_from_value(const json::Value& value);

// Adds "attachments" with the descriptors' value forms, attached messages included.
void write_attachments_field(json::Object& object, const std::vector<AttachmentInfo>& attachments);

}  // namespace tervalo

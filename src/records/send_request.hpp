#pragma once
// The outgoing message of an IMAP/SMTP account, read from the page's `msg` argument.
#include <optional>
#include <string>
#include <vector>

#include "json/json_result.hpp"
#include "json/json_value.hpp"
#include "records/address.hpp"
#include "records/attachment.hpp"

namespace tervalo {

struct SendRequest {
  Address from;
  std::vector<Address> to;
  std::vector<Address> cc;
  std::vector<Address> bcc;
  std::string subject;
  std::string text_body;
  std::string html_body;
  std::vector<AttachmentData> attachments;  // empty when the key is missing
  std::optional<std::string> in_reply_to;
  std::optional<std::string> references;
  bool save_to_sent = false;
  bool sign_message = false;     // false when the key is missing
  bool encrypt_message = false;  // false when the key is missing

  friend bool operator==(const SendRequest&, const SendRequest&) = default;
};

// Reads an object (keys visited in ascending byte order, values checked before missing keys are
// named) or an array of the values in declaration order. The error is the reader's description,
// e.g. "missing field `save_to_sent`"; the send command puts "invalid send params: " before it.
json::Result<SendRequest> read_send_request(const json::Value& msg);

}  // namespace tervalo

#pragma once
// What the mail commands answer: mailboxes, message summaries for lists and search results, and
// one whole message. Only value forms exist; the page never sends these back.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "json/json_value.hpp"
#include "records/address.hpp"
#include "records/attachment.hpp"

namespace tervalo {

struct MailboxInfo {
  std::string path;  // the server's full name; the page names the mailbox by it
  std::string name;
  std::string mailbox_type;
  std::uint32_t total = 0;
  std::uint32_t unseen = 0;
  std::vector<MailboxInfo> children;

  friend bool operator==(const MailboxInfo&, const MailboxInfo&) = default;
};

struct MessageSummary {
  std::string uid;  // decimal, and a JSON string in the value form
  std::string mailbox;
  std::string subject;
  std::vector<Address> from;
  std::vector<Address> to;
  std::vector<Address> cc;
  std::string date;
  std::vector<std::string> flags;
  std::uint64_t size = 0;
  bool has_attachments = false;
  std::string preview;

  friend bool operator==(const MessageSummary&, const MessageSummary&) = default;
};

struct MessageDetail {
  std::string uid;
  std::string mailbox;
  std::string subject;
  std::vector<Address> from;
  std::vector<Address> to;
  std::vector<Address> cc;
  std::vector<Address> bcc;
  std::string date;
  std::vector<std::string> flags;
  std::string text_body;
  std::string html_body;
  std::vector<AttachmentInfo> attachments;
  std::vector<std::pair<std::string, std::string>> headers;  // (name, value)

  friend bool operator==(const MessageDetail&, const MessageDetail&) = default;
};

// One object per mailbox, children nested the same way.
json::Value mailboxes_to_value(const std::vector<MailboxInfo>& mailboxes);
// One object per summary; takes the list over.
json::Value summaries_to_value(std::vector<MessageSummary> summaries);
json::Value message_detail_to_value(const MessageDetail& detail);

}  // namespace tervalo

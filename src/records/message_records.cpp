/*
 * Turns the mail records into the JSON values the page receives. Each mailbox object calls back
 * into mailboxes_to_value for its children, so the tree nests to any depth. Summaries are moved
 * field by field out of a list the caller hands over, while mailboxes and message details are only
 * read. Keys come out in ascending byte order because the object sorts them, not because of the
 * order of the writes.
 */
#include "records/message_records.hpp"

#include "records/value_fields.hpp"

namespace tervalo {
namespace {

json::Value mailbox_value(const MailboxInfo& mailbox) {
  json::Object object;
  write_text_field(object, "path", mailbox.path);
  write_text_field(object, "name", mailbox.name);
  write_text_field(object, "mailbox_type", mailbox.mailbox_type);
  write_count_field(object, "total", mailbox.total);
  write_count_field(object, "unseen", mailbox.unseen);
  // The recursion stops at a mailbox whose children vector is empty, which writes [].
  object.insert_or_assign("children", mailboxes_to_value(mailbox.children));
  return object;
}

// The reference is non-const so the strings can be moved out, which leaves the summary's strings
// in a moved-from state; it is only called on the list summaries_to_value owns.
json::Value summary_value(MessageSummary& summary) {
  json::Object object;
  object.insert_or_assign("uid", json::Value(std::move(summary.uid)));
  object.insert_or_assign("mailbox", json::Value(std::move(summary.mailbox)));
  object.insert_or_assign("subject", json::Value(std::move(summary.subject)));
  write_address_list_field(object, "from", summary.from);
  write_address_list_field(object, "to", summary.to);
  write_address_list_field(object, "cc", summary.cc);
  object.insert_or_assign("date", json::Value(std::move(summary.date)));
  write_flags_field(object, summary.flags);
  write_size_field(object, summary.size);
  write_has_attachments_field(object, summary.has_attachments);
  object.insert_or_assign("preview", json::Value(std::move(summary.preview)));
  return object;
}

}  // namespace

json::Value mailboxes_to_value(const std::vector<MailboxInfo>& mailboxes) {
  json::Array values;
  values.reserve(mailboxes.size());
  for (const MailboxInfo& mailbox : mailboxes) values.push_back(mailbox_value(mailbox));
  return values;
}

json::Value summaries_to_value(std::vector<MessageSummary> summaries) {
  json::Array values;
  values.reserve(summaries.size());
  // The vector is taken by value, so moving out of each element touches only this copy; a caller
  // passing an rvalue avoids copying the strings at all.
  for (MessageSummary& summary : summaries) values.push_back(summary_value(summary));
  return values;
}

json::Value message_detail_to_value(const MessageDetail& detail) {
  json::Object object;
  write_text_field(object, "uid", detail.uid);
  write_text_field(object, "mailbox", detail.mailbox);
  write_text_field(object, "subject", detail.subject);
  write_address_list_field(object, "from", detail.from);
  write_address_list_field(object, "to", detail.to);
  write_address_list_field(object, "cc", detail.cc);
  write_address_list_field(object, "bcc", detail.bcc);
  write_text_field(object, "date", detail.date);
  write_flags_field(object, detail.flags);
  write_text_field(object, "text_body", detail.text_body);
  write_text_field(object, "html_body", detail.html_body);
  write_attachments_field(object, detail.attachments);
  json::Array headers;
  headers.reserve(detail.headers.size());
  // Each header becomes a two-element [name, value] array in its original order, so repeated
  // header names survive; an object keyed by name would sort them and keep one value per name.
  for (const auto& [name, value] : detail.headers) headers.emplace_back(json::Array{name, value});
  object.insert_or_assign("headers", json::Value(std::move(headers)));
  return object;
}

}  // namespace tervalo

/*
 * Builds the compact JSON text of each mail event by appending key after key to one string, with
 * string values quoted by the JSON writer. The refusal event reuses the common text and reopens
 * its closing brace, and the INBOX event picks its type from the two counts.
 */
#include "bridge/imap_adapter/sync/imap_event.hpp"

#include "json/json_write.hpp"

namespace tervalo {

std::string imap_event_text(std::string_view type, std::string_view account_id,
                            std::uint32_t count) {
  std::string text = "{\"type\":";
  json::append_string_literal(text, type);
  text += ",\"account_id\":";
  json::append_string_literal(text, account_id);
  text += ",\"mailbox\":\"INBOX\",\"count\":";
  json::append_unsigned(text, count);
  text += '}';
  return text;
}

std::string login_refused_event_text(std::string_view account_id, std::string_view error) {
  std::string text = imap_event_text("login_refused", account_id, 0);
  text.pop_back();  // the closing brace: the error follows the usual keys
  text += ",\"error\":";
  json::append_string_literal(text, error);
  text += '}';
  return text;
}

std::string inbox_event_text(std::string_view account_id, std::uint32_t previous_count,
                             std::uint32_t current_count) {
  // Only growth is new mail: 5 to 8 gives count 3, while 8 to 5 or 5 to 5 gives mailbox_changed
  // with 0, which also keeps the unsigned subtraction from wrapping.
  if (current_count > previous_count) {
    return imap_event_text("new_mail", account_id, current_count - previous_count);
  }
  return imap_event_text("mailbox_changed", account_id, 0);
}

}  // namespace tervalo

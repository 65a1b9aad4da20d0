#pragma once
// The mail event the watchers put on the event channel and the page receives as "imap_event":
// {"type":"new_mail"|"mailbox_changed","account_id":ID,"mailbox":"INBOX","count":N}, compact,
// keys in that order.
#include <cstdint>
#include <string>
#include <string_view>

namespace tervalo {

std::string imap_event_text(std::string_view type, std::string_view account_id,
                            std::uint32_t count);

// The event after the server refused the account's login, when the account's background work
// stops trying: {"type":"login_refused","account_id":ID,"mailbox":"INBOX","count":0,
// "error":TEXT}, the error being the login's error text. Nothing is tried again for the account
// until its settings change, so the page can ask the user for them.
std::string login_refused_event_text(std::string_view account_id, std::string_view error);

// The event after an IDLE cycle: "new_mail" with the growth when INBOX holds more messages
// than before, else "mailbox_changed" with 0.
std::string inbox_event_text(std::string_view account_id, std::uint32_t previous_count,
                             std::uint32_t current_count);

}  // namespace tervalo

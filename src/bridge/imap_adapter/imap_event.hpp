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

// The event after an IDLE cycle: "new_mail" with the growth when INBOX holds more messages
// than before, else "mailbox_changed" with 0.
std::string inbox_event_text(std::string_view account_id, std::uint32_t previous_count,
                             std::uint32_t current_count);

}  // namespace tervalo

#pragma once
// The calendar invitation a message carries: the first text/calendar part whose method asks
// for an answer or publishes an item, read into `ICalendarRequest` JSON.
#include <optional>
#include <string>

#include "email/mail_element.hpp"

namespace tervalo::engine {

// Searches root's subtree depth first in document order; nullopt when no part qualifies.
std::optional<std::string> findInvitation(const MailElement& root);

}  // namespace tervalo::engine

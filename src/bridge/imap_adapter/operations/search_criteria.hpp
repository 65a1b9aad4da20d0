#pragma once
// The criteria of a server-side search. A field search puts the text after its key; a "raw"
// search takes criteria the page writes itself, which are accepted only within the grammar the
// page uses and written again token by token, so nothing else (a literal marker such as "{5}",
// a second command) can reach the command line. Texts beyond ASCII go out in UTF-8, which the
// search then names (see imap::SearchCriteria).
//
//   flag keys   ALL ANSWERED DELETED DRAFT FLAGGED NEW OLD RECENT SEEN UNANSWERED UNDELETED
//               UNDRAFT UNFLAGGED UNSEEN
//   date keys   SINCE BEFORE ON SENTSINCE SENTBEFORE SENTON, each with a date such as 1-Jan-2024
//   text keys   FROM TO CC BCC SUBJECT BODY TEXT, each with a quoted string
//
// Keys may be written in any letter case.
#include <expected>
#include <optional>
#include <string>

#include "net/imap/imap_command_writer.hpp"

namespace tervalo {

// The criteria for UID SEARCH, or an error text that begins "SEARCH: ".
std::expected<imap::SearchCriteria, std::string> search_criteria(
    const std::optional<std::string>& field, const std::string& query);

}  // namespace tervalo

#pragma once
// Mailbox names as the server lists them (IMAP's modified UTF-7) turned into what the mailbox
// pane shows: readable text, the last level as display name, and a mailbox type.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tervalo {

// RFC 3501 modified UTF-7 to UTF-8. What cannot be decoded stays as it was.
std::string decode_modified_utf7(std::string_view name);

// The last level of a decoded path: after the last hierarchy delimiter that the server gives
// for the mailbox, or the whole path when it gives none (a flat namespace). The delimiter is
// never guessed: a "." in "Release v1.2" is no level on a server that separates with "/".
std::string mailbox_display_name(std::string_view decoded_path, std::optional<char> delimiter);

// "inbox", "sent", "drafts", "trash", "junk", "archive" or "folder". The server's special-use
// attributes (RFC 6154, such as "\Sent") decide first; otherwise the words of the whole path
// do, so a mailbox below a sent mailbox counts as sent too, while a word that merely contains
// a shorter one ("Regeln", "Cabinet") does not count.
std::string classify_mailbox(std::string_view decoded_path,
                             const std::vector<std::string>& attributes = {});

}  // namespace tervalo

#pragma once
// Answers about mailboxes: the names, one mailbox's counters, a folder synchronisation's
// changes, the subscriptions and the account's aliases.
#include <string>
#include <string_view>

namespace tervalo::engine {

// JSON array of the non-empty names, repeats kept.
std::string processMailboxNames(std::string_view data_json);
// {exists, uidNext, uidValidity, unseen}; null for an empty answer.
std::string processFolderStatus(std::string_view data_json);
// JSON array of {data, mode, uid}, one per element, the element itself as data.
std::string processFolderSyncResponse(std::string_view data_json);
// JSON array of {mailbox, owner, rights, subscribed}.
std::string processMailboxSubList(std::string_view data_json);
// JSON array of the aliases.
std::string processMailboxAliasList(std::string_view data_json);

}  // namespace tervalo::engine

#pragma once
// The account's preferences (prefsRead) and the directory books configured in them.
#include <string>
#include <string_view>

namespace tervalo::engine {

// {prefs: name -> text (DirectoryBooks: the whole element), mailboxesSort: mailbox -> {field,
// order}}.
std::string processPrefsResponse(std::string_view data_json);

// From {directoryBooks, enableDomainBooks}: the list of {name, baseDN}, with the user's own
// domain book added when domain books are enabled.
std::string processDirectoryBooks(std::string_view input_json);

}  // namespace tervalo::engine

#pragma once
// A full message read from the server (a folderMessage element holding the EMail element and
// its MIME parts) as `EmailBodyContent`, and the calendar invitation finder on its own.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string parseFullEmail(std::string_view data_json, std::string_view folder,
                           std::string_view uid);
std::string extractICalendarRequest(std::string_view el_json);

}  // namespace tervalo::engine

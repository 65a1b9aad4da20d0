#pragma once
// debug.log in the cache folder: the trace of saving sent mail to the Sent mailbox, one line
// per event, without time stamps. It never holds a password or message text.
#include <filesystem>
#include <string>

namespace tervalo {

std::filesystem::path send_debug_log_file();

// Appends the line and a line feed. Every failure (missing folder, full disk) is ignored: the
// trace must never change the outcome of a send.
void append_debug_log(const std::filesystem::path& file, std::string line);

}  // namespace tervalo

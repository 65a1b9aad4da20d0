#pragma once
// Folder-report items as `Email` summaries, and the small flag and folder-event readings
// that go with them.
#include <optional>
#include <string>
#include <string_view>

#include "email/email_record.hpp"
#include "email/mail_element.hpp"

namespace tervalo::engine {

// The summary of one folderReport item; nullopt for an empty placeholder item.
std::optional<Email> emailFromFolderReport(const MailElement& item, std::string_view folder);

std::string parseEmailSummary(std::string_view item_json, std::string_view folder);
std::string parseEmailSummaries(std::string_view items_json, std::string_view folder);
std::string processFolderReportItem(std::string_view data_json);
// Plain text, not JSON.
std::string processFallbackEmail(std::string_view data_json);
std::string resolveFlags(std::string_view flags_json);

}  // namespace tervalo::engine

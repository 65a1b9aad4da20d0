#pragma once
// Conversations: messages whose subjects match once reply and forward prefixes are gone and
// whose dates lie within 30 days of one another.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string normalizeSubject(std::string_view subject);
// The same, appended to out.
void append_normalized_subject(std::string& out, std::string_view subject);
std::string buildThreads(std::string_view emails_json);
std::string addEmailToThread(std::string_view threads_json, std::string_view email_json);
std::string removeEmailFromThread(std::string_view threads_json, std::string_view uid,
                                  std::string_view folder);

}  // namespace tervalo::engine

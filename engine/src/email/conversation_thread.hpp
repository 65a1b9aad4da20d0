#pragma once
// A conversation, `ConversationThread`, with its JSON writer and reader.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "email/email_record.hpp"
#include "json/json_result.hpp"

namespace tervalo::engine {

struct ConversationThread {
  std::string id;
  std::string normalizedSubject;
  // Oldest first.
  std::vector<Email> emails;
  Email latestEmail;
  std::uint32_t unreadCount = 0;
  std::uint32_t totalCount = 0;
  bool hasAttachment = false;
  std::vector<std::string> participants;
  std::vector<std::string> folders;
};

// What the writer needs of a thread, whoever holds its messages. The messages come as their
// JSON text (writeEmail's), so that one written once can be copied wherever it appears again.
struct ConversationThreadView {
  std::string_view id;
  std::string_view normalizedSubject;
  std::span<const std::string_view> emails;
  std::string_view latestEmail;
  std::uint32_t unreadCount;
  std::uint32_t totalCount;
  bool hasAttachment;
  std::span<const std::string> participants;
  std::span<const std::string> folders;
};

void writeConversationThread(std::string& out, const ConversationThreadView& thread);

void writeConversationThreads(std::string& out, const std::vector<ConversationThread>& threads);

// A JSON array of ConversationThread, every one of the nine fields required.
json::Result<std::vector<ConversationThread>> readConversationThreads(std::string_view text);

// The distinct sender names of a conversation, the first spelling of a name kept whatever
// its case.
class Participants {
 public:
  void add(std::string_view from);
  std::vector<std::string> take() { return std::move(names_); }

 private:
  // Lets the set be searched with a view of the scratch text below.
  struct Hash : std::hash<std::string_view> {
    using is_transparent = void;
  };
  std::vector<std::string> names_;
  std::unordered_set<std::string, Hash, std::equal_to<>> lower_case_names_;
  // The lower-case form of the name being added, its capacity kept from one add to the next.
  std::string lower_case_name_;
};

std::vector<std::string> participantsOf(const std::vector<Email>& emails);

}  // namespace tervalo::engine

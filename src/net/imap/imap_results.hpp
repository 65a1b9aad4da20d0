#pragma once
// What the client's commands answer. Commands that gather data (LIST, UID SEARCH, UID FETCH)
// end at their tagged completion whatever its status and hand the status over with the data;
// the others answer an error for NO and BAD.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "net/imap/imap_response.hpp"

namespace tervalo::imap {

// Time limits of one session. Connecting (name resolution and TCP, then the TLS handshake) has
// `connect` for each of the two; after that, a command fails when the server sends nothing for
// `progress` while the client waits for it.
struct Limits {
  std::chrono::milliseconds connect = std::chrono::seconds(30);
  std::chrono::milliseconds progress = std::chrono::seconds(120);
};

// The state a SELECT or EXAMINE reports.
struct MailboxStatus {
  std::uint32_t exists = 0;
  std::uint32_t recent = 0;
  std::optional<std::uint32_t> uid_validity;
  std::optional<std::uint32_t> uid_next;
  std::optional<std::uint32_t> unseen;
  std::vector<std::string> flags;
  bool read_only = false;
  StatusText completion;
};

struct ListResult {
  std::vector<ListEntry> entries;
  StatusText completion;
};

struct SearchResult {
  std::vector<std::uint32_t> uids;
  StatusText completion;
};

struct FetchResult {
  std::vector<FetchData> messages;
  StatusText completion;
};

// One step of a UID FETCH read piece by piece: the FETCH responses that had arrived, in the
// order received, and, in the last step, the tagged completion that ends the command.
struct FetchBatch {
  std::vector<FetchData> messages;
  std::optional<StatusText> completion;
};

struct Capabilities {
  std::vector<std::string> names;
  // Whether the server names `capability` (letter case ignored), for example "UIDPLUS".
  bool has(std::string_view capability) const;
};

enum class StoreMode { replace, add, remove };

// Why an IDLE wait ended: news about the mailbox (EXISTS, EXPUNGE, FETCH, BYE, ...), the
// server ending IDLE itself, or the caller's time limit.
struct IdleWake {
  bool timed_out = false;
  std::vector<Untagged> news;
};

}  // namespace tervalo::imap

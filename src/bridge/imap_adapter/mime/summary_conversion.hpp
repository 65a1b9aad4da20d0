#pragma once
// From IMAP FETCH data to the records the page receives: summaries, addresses, flag names.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/imap/imap_response.hpp"
#include "records/message_records.hpp"

namespace tervalo {

// Who asks for a summary decides which responses count and whether flags are kept.
enum class SummaryVariant {
  listing,  // UIDs above the highest held; flags kept
  sync,     // UIDs above the highest held; flags left empty (fetched separately)
  search,   // every UID; flags kept
};

// The summary of one FETCH response, or nothing when it has no UID, no envelope, or (listing
// and sync) a UID not above `highest_uid`.
std::optional<MessageSummary> summarize_fetch(const imap::FetchData& fetched,
                                              std::string_view mailbox, SummaryVariant variant,
                                              std::uint32_t highest_uid = 0);

// Every address structure gives one Address (group markers too); NIL gives none.
std::vector<Address> convert_address_list(const imap::AddressList& addresses);

// "\Seen" → "Seen" and so on for the system flags ("\*" → "MayCreate"); anything else as it is.
std::string flag_to_name(std::string_view flag);
std::vector<std::string> flag_names(const std::vector<std::string>& flags);

// An envelope text (subject, display name) as UTF-8 with its encoded words decoded.
std::string envelope_text(const std::optional<std::string>& bytes);

}  // namespace tervalo

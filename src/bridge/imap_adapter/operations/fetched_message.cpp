/*
 * Finds the fetched response whose UID matches by a front-to-back scan, returning a pointer into
 * the caller's vector, and builds the not-found error text.
 */
#include "bridge/imap_adapter/operations/fetched_message.hpp"

namespace tervalo {

const imap::FetchData* find_fetched_message(const std::vector<imap::FetchData>& responses,
                                            std::uint32_t uid) {
  for (const imap::FetchData& response : responses) {
    if (response.uid == uid) return &response;
  }
  return nullptr;
}

std::string uid_not_found_text(std::string_view uid) {
  return "UID " + std::string(uid) + " not found";
}

}  // namespace tervalo

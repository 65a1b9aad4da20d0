#pragma once
// A server may send FETCH responses for other messages than the one asked for (flag changes
// made elsewhere arrive unasked), so the answer for a UID is picked by its UID.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "net/imap/imap_response.hpp"

namespace tervalo {

// The first response that carries `uid`, or nullptr.
const imap::FetchData* find_fetched_message(const std::vector<imap::FetchData>& responses,
                                            std::uint32_t uid);

// "UID 42 not found", with the UID as the page wrote it.
std::string uid_not_found_text(std::string_view uid);

}  // namespace tervalo

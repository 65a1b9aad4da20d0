#pragma once
// UID sets for command lines. The page names messages by UID texts; they are checked to be
// plain numbers and written as a sorted set of ranges ("1:5,9"), so that a batch of thousands
// of messages stays a short line and the server sees each message once.
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

namespace tervalo {

// The set, or the error for the first text that is no UID. An empty list gives "".
std::expected<std::string, std::string> uid_set_from_texts(const std::vector<std::string>& uids);

// The UIDs sorted, repeats dropped and runs merged: {9, 1, 2, 3, 3} gives "1:3,9".
std::string write_uid_set(std::vector<std::uint32_t> uids);

}  // namespace tervalo

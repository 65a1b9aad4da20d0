/*
 * Every text is parsed before anything is written, and the first text that is not a plain number
 * fails the call, so a bad text anywhere in the list yields no partial set.
 */
#include "bridge/imap_adapter/operations/uid_set.hpp"

#include <algorithm>

#include "bridge/imap_adapter/operations/uid_text.hpp"

namespace tervalo {

std::expected<std::string, std::string> uid_set_from_texts(const std::vector<std::string>& uids) {
  std::vector<std::uint32_t> numbers;
  numbers.reserve(uids.size());
  for (const auto& text : uids) {
    auto uid = parse_uid(text);
    if (!uid) return std::unexpected(invalid_uid_text(text));
    numbers.push_back(*uid);
  }
  return write_uid_set(std::move(numbers));
}

std::string write_uid_set(std::vector<std::uint32_t> uids) {
  std::sort(uids.begin(), uids.end());
  uids.erase(std::unique(uids.begin(), uids.end()), uids.end());
  std::string set;
  for (std::size_t start = 0; start < uids.size();) {
    std::size_t end = start;
    while (end + 1 < uids.size() && uids[end + 1] == uids[end] + 1) ++end;
    if (!set.empty()) set += ',';
    set += std::to_string(uids[start]);
    if (end > start) set += ':' + std::to_string(uids[end]);
    start = end + 1;
  }
  return set;
}

}  // namespace tervalo

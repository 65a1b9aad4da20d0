#pragma once
// The folder view's tree of mailboxes, built from a flat list of entries with full paths.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string buildMailboxTree(std::string_view mailboxes_json, std::string_view sort_order_json);

}  // namespace tervalo::engine

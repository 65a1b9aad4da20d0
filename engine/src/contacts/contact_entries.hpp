#pragma once
// Reading contacts and groups from the server's answers: the items of an address-book
// listing, a contact-search result and the members of a group's vCard.
#include <string>
#include <string_view>

namespace tervalo::engine {

// JSON array of AddressEntry {email, name, source, sourceIcon, isGroup?, members?,
// memberCount?, uid?} from the items of a listing (their Subject and E-To children); items
// without an address give none; "[]" when items_json is not a JSON array.
std::string parseContactEntries(std::string_view items_json);

// A Contact from one contact-search result; "{}" when item_json is not a JSON object.
std::string parseContactFromSearch(std::string_view item_json);

// JSON array of a group's members as "name <address>" or the bare address, each once, in
// the order they first appear; "[]" when node_json is not JSON.
std::string extractGroupMembers(std::string_view node_json);

}  // namespace tervalo::engine

#pragma once
// The sender and recipients of an outgoing message, checked before anything is built: an
// address must be a plain addr-spec (RFC 5322 dot-atom local part, a host name or an address
// literal as domain) and a display name must fit on a header line. Display names are quoted
// or encoded when the header is written, so any name that passes may hold commas, quotes or
// text beyond ASCII.
#include <expected>
#include <string>

#include "records/address.hpp"

namespace tervalo {

// The reason, when the address cannot go into a header or an SMTP envelope: "Invalid input"
// (no addr-spec at all, or a line break or NUL in the name), "Invalid email user" (the part
// before "@") or "Invalid email domain" (the part after it).
std::expected<void, std::string> check_outgoing_address(const Address& address);

// The part after the last "@", for the Message-ID of a message from this address.
std::string address_domain(const std::string& email);

}  // namespace tervalo

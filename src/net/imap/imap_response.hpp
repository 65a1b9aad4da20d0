#pragma once
// What an IMAP server sends, as typed values. IMAP strings are byte strings: they are kept as
// std::string without any charset interpretation. NIL is an empty optional wherever the
// protocol allows it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace tervalo::imap {

enum class Status { ok, no, bad, preauth, bye };

// A bracketed response code such as [UIDVALIDITY 3857529045] or [PERMANENTFLAGS (\Seen \*)]:
// the name in upper case and the raw text that followed it inside the brackets.
struct ResponseCode {
  std::string name;
  std::string arguments;
};

// The status part shared by tagged completions and untagged OK/NO/BAD/PREAUTH/BYE.
struct StatusText {
  Status status = Status::ok;
  std::optional<ResponseCode> code;
  std::string text;
};

// One address structure of an ENVELOPE. A structure with a NIL host marks the start of an
// RFC 5322 group (the mailbox holds the group name) or, with a NIL mailbox too, its end.
struct Address {
  std::optional<std::string> name;
  std::optional<std::string> route;
  std::optional<std::string> mailbox;
  std::optional<std::string> host;
};

// An address list, or nothing for NIL.
using AddressList = std::optional<std::vector<Address>>;

struct Envelope {
  std::optional<std::string> date;
  std::optional<std::string> subject;
  AddressList from;
  AddressList sender;
  AddressList reply_to;
  AddressList to;
  AddressList cc;
  AddressList bcc;
  std::optional<std::string> in_reply_to;
  std::optional<std::string> message_id;
};

// A BODY[section]<origin> item. The section is the text between the brackets as the server
// wrote it, for example "HEADER.FIELDS (CONTENT-TYPE)"; data is empty for NIL.
struct BodySection {
  std::string section;
  std::optional<std::uint32_t> origin;
  std::optional<std::string> data;
};

// One "* n FETCH (...)" response. Items the server did not send stay empty; items this client
// does not model (BODYSTRUCTURE, MODSEQ, ...) are read and left out.
struct FetchData {
  std::uint32_t sequence = 0;
  std::optional<std::uint32_t> uid;
  std::optional<std::vector<std::string>> flags;
  std::optional<Envelope> envelope;
  std::optional<std::uint32_t> rfc822_size;
  std::optional<std::string> internal_date;
  std::optional<std::string> rfc822;
  std::optional<std::string> rfc822_header;
  std::optional<std::string> rfc822_text;
  std::vector<BodySection> body_sections;  // in the order received

  // The first BODY[...] item whose section equals `section`, ignoring letter case.
  const BodySection* find_section(std::string_view section) const;
};

// One "* LIST" (or LSUB) response. The delimiter is empty for NIL (a flat namespace).
struct ListEntry {
  std::vector<std::string> attributes;
  std::optional<char> delimiter;
  std::string name;
};

struct ExistsCount {
  std::uint32_t count = 0;
};
struct RecentCount {
  std::uint32_t count = 0;
};
struct Expunged {
  std::uint32_t sequence = 0;
};
struct SearchHits {
  std::vector<std::uint32_t> numbers;
};
struct FlagList {
  std::vector<std::string> flags;
};
struct CapabilityList {
  std::vector<std::string> names;
};
// An untagged response this client has no type for (STATUS, NAMESPACE, ID, ENABLED, ...):
// its keyword in upper case and the whole response as received.
struct OtherUntagged {
  std::string keyword;
  std::string raw;
};

using Untagged = std::variant<StatusText, ExistsCount, RecentCount, Expunged, FetchData, ListEntry,
                              SearchHits, FlagList, CapabilityList, OtherUntagged>;

struct Tagged {
  std::string tag;
  StatusText status;
};

// "+ text": the server waits for the rest of a command (a literal, or the end of IDLE).
struct Continuation {
  std::string text;
};

using Response = std::variant<Untagged, Tagged, Continuation>;

}  // namespace tervalo::imap

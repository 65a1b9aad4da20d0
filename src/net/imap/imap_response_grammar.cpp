#include "net/imap/imap_response_grammar.hpp"

#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace tervalo::imap {

namespace {

// Deep enough for any BODYSTRUCTURE a real message has; a server that nests further is broken
// or hostile, and the recursion must not exhaust the stack.
constexpr int max_nesting = 64;

// Keywords are ASCII; bytes past it are left as they are.
std::string to_upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// Whether `word` is `keyword` (given in upper case) in any letter case, without a copy.
bool is_keyword(std::string_view word, std::string_view keyword) {
  if (word.size() != keyword.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i) {
    char c = word[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c != keyword[i]) return false;
  }
  return true;
}

bool is_digit(int c) {
  return c >= '0' && c <= '9';
}

// Characters that end a bare word: blanks, list and string delimiters, controls.
bool ends_word(int c) {
  return c < 0 || c <= ' ' || c == 0x7f || c == '(' || c == ')' || c == '{' || c == '"';
}

// Reads one response front to back. The first failure is kept and every later step does
// nothing, so callers check ok() at the end (and in loops) instead of after every call.
class Reader {
 public:
  explicit Reader(std::string_view input) : input_(input) {}

  bool ok() const { return !error_; }
  std::string error() const { return error_.value_or(""); }

  void fail(std::string_view what) {
    if (!error_) error_ = std::string(what) + " at byte " + std::to_string(position_);
  }

  int peek() const {
    if (!ok() || position_ >= input_.size()) return -1;
    return static_cast<unsigned char>(input_[position_]);
  }

  bool consume(char c) {
    if (peek() != static_cast<unsigned char>(c)) return false;
    ++position_;
    return true;
  }

  void expect(char c, std::string_view what) {
    if (!consume(c)) [[unlikely]]
      fail_expecting(what);
  }

  // Out of the way of the hot path: a FETCH answer calls expect() dozens of times per response.
  [[gnu::cold, gnu::noinline]] void fail_expecting(std::string_view what) {
    fail(std::string("expected ") + std::string(what));
  }

  void skip_spaces() {
    while (consume(' ')) {
    }
  }

  // One or more blanks (servers are known to send two where the grammar has one).
  void expect_space() {
    expect(' ', "a blank");
    skip_spaces();
  }

  bool at_line_end() const { return ok() && input_.substr(position_).starts_with("\r\n"); }

  // The final CRLF, which must be the last bytes of the response.
  void expect_end() {
    skip_spaces();
    if (!at_line_end()) return fail("expected the end of the line");
    position_ += 2;
    if (position_ != input_.size()) fail("unexpected data after the end of the line");
  }

  void skip_to_final_line_end() {
    if (ok() && input_.ends_with("\r\n") && position_ < input_.size() - 2) {
      position_ = input_.size() - 2;
    }
  }

  // The rest of the line as text; responses read this way hold no literals.
  std::string rest_of_line() {
    if (!ok()) return {};
    auto end = input_.find("\r\n", position_);
    if (end == std::string_view::npos) {
      fail("expected the end of the line");
      return {};
    }
    std::string text(input_.substr(position_, end - position_));
    position_ = end;
    return text;
  }

  // The bytes from here on that `keep` accepts (nothing after a failure). The hot loop of the
  // reader: a large FETCH answer passes through it byte by byte.
  template <class Predicate>
  std::string_view take_while(Predicate keep) {
    const auto start = position_;
    if (!ok()) return input_.substr(start, 0);
    const std::size_t size = input_.size();
    const char* bytes = input_.data();
    while (position_ < size && keep(static_cast<unsigned char>(bytes[position_]))) ++position_;
    return input_.substr(start, position_ - start);
  }

  std::string_view word() {
    auto taken = take_while([](int c) { return !ends_word(c) && c != '[' && c != ']'; });
    if (taken.empty()) fail("expected a word");
    return taken;
  }

  bool next_is_nil() const {
    if (!ok() || position_ + 3 > input_.size()) return false;
    for (std::size_t i = 0; i < 3; ++i) {
      const char c = input_[position_ + i];
      if (c != "NIL"[i] && c != "nil"[i]) return false;
    }
    return position_ + 3 == input_.size() ||
           ends_word(static_cast<unsigned char>(input_[position_ + 3]));
  }

  void skip_nil() { position_ += 3; }

  std::uint32_t number() {
    auto digits = take_while(is_digit);
    if (digits.empty()) {
      fail("expected a number");
      return 0;
    }
    std::uint64_t value = 0;
    for (char digit : digits) {
      value = value * 10 + static_cast<std::uint64_t>(digit - '0');
      if (value > std::numeric_limits<std::uint32_t>::max()) {
        fail("number out of range");
        return 0;
      }
    }
    return static_cast<std::uint32_t>(value);
  }

  std::string quoted() {
    expect('"', "a quoted string");
    if (!ok()) return {};
    // Nearly every quoted string holds no escape: it is found whole and copied once.
    const char* start = input_.data() + position_;
    const std::size_t left = input_.size() - position_;
    if (const void* quote = std::memchr(start, '"', left)) {
      const std::size_t length = static_cast<const char*>(quote) - start;
      if (!std::memchr(start, '\\', length) && !std::memchr(start, '\r', length) &&
          !std::memchr(start, '\n', length)) {
        position_ += length + 1;
        return std::string(start, length);
      }
    }
    std::string text;
    while (ok()) {
      // Plain characters are copied a run at a time.
      text.append(
          take_while([](int c) { return c != '"' && c != '\\' && c != '\r' && c != '\n'; }));
      int c = peek();
      if (c < 0 || c == '\r' || c == '\n') {
        fail("unterminated quoted string");
        break;
      }
      ++position_;
      if (c == '"') break;
      c = peek();  // after a backslash
      if (c < 0) break;
      ++position_;
      text.push_back(static_cast<char>(c));
    }
    return text;
  }

  // {n} CRLF followed by n bytes; also the ~{n} form of binary literals.
  std::string literal() {
    consume('~');
    expect('{', "a literal");
    auto digits = take_while(is_digit);
    consume('+');
    expect('}', "the end of a literal's size");
    if (!ok()) return {};
    if (digits.empty() || digits.size() > 18) {
      fail("bad literal size");
      return {};
    }
    std::uint64_t size = 0;
    for (char digit : digits) size = size * 10 + static_cast<std::uint64_t>(digit - '0');
    if (!at_line_end()) {
      fail("expected a line end after a literal's size");
      return {};
    }
    position_ += 2;
    if (size > input_.size() - position_) {
      fail("literal longer than the response");
      return {};
    }
    std::string bytes(input_.substr(position_, size));
    position_ += size;
    return bytes;
  }

  bool next_is_string() const {
    int c = peek();
    return c == '"' || c == '{' || c == '~';
  }

  std::string string() { return peek() == '"' ? quoted() : literal(); }

  std::optional<std::string> nstring() {
    if (next_is_nil()) {
      skip_nil();
      return std::nullopt;
    }
    if (!next_is_string()) {
      fail("expected a string or NIL");
      return std::nullopt;
    }
    return string();
  }

  // astring: a bare word (where "]" is allowed), a quoted string or a literal.
  std::string astring() {
    if (next_is_string()) return string();
    auto taken = take_while([](int c) { return !ends_word(c) && c != '\\'; });
    if (taken.empty()) fail("expected a name");
    return std::string(taken);
  }

  // Any value, read and dropped: items of FETCH and LIST this client does not model.
  void skip_value(int depth = 0) {
    if (depth > max_nesting) return fail("lists nested too deeply");
    if (consume('(')) {
      skip_spaces();
      while (ok() && !consume(')')) {
        skip_value(depth + 1);
        skip_spaces();
      }
      return;
    }
    if (next_is_string()) {
      string();
      return;
    }
    auto taken = take_while([](int c) { return !ends_word(c); });
    if (taken.empty()) fail("expected a value");
  }

  std::string flag() {
    std::string text;
    if (consume('\\')) text = "\\";
    if (consume('*')) return text + "*";
    auto taken = take_while([](int c) { return !ends_word(c) && c != '\\' && c != ']'; });
    if (taken.empty()) fail("expected a flag");
    return text + std::string(taken);
  }

  std::vector<std::string> flag_list() {
    std::vector<std::string> flags;
    expect('(', "a flag list");
    skip_spaces();
    while (ok() && !consume(')')) {
      flags.push_back(flag());
      skip_spaces();
    }
    return flags;
  }

  std::string raw_without_line_end() const {
    auto raw = input_;
    if (raw.ends_with("\r\n")) raw.remove_suffix(2);
    return std::string(raw);
  }

 private:
  std::string_view input_;
  std::size_t position_ = 0;
  std::optional<std::string> error_;
};

std::optional<Status> status_from_word(std::string_view upper_word) {
  if (upper_word == "OK") return Status::ok;
  if (upper_word == "NO") return Status::no;
  if (upper_word == "BAD") return Status::bad;
  if (upper_word == "PREAUTH") return Status::preauth;
  if (upper_word == "BYE") return Status::bye;
  return std::nullopt;
}

StatusText read_status_text(Reader& reader, Status status) {
  StatusText result{status, std::nullopt, {}};
  reader.skip_spaces();
  if (reader.consume('[')) {
    ResponseCode code;
    code.name = to_upper(reader.word());
    if (reader.consume(' ')) {
      code.arguments = reader.take_while([](int c) { return c != ']' && c != '\r' && c != '\n'; });
    }
    reader.expect(']', "\"]\" after a response code");
    reader.skip_spaces();
    result.code = std::move(code);
  }
  result.text = reader.rest_of_line();
  return result;
}

Address read_address(Reader& reader) {
  Address address;
  reader.expect('(', "an address");
  address.name = reader.nstring();
  reader.expect_space();
  address.route = reader.nstring();
  reader.expect_space();
  address.mailbox = reader.nstring();
  reader.expect_space();
  address.host = reader.nstring();
  reader.skip_spaces();
  reader.expect(')', "\")\" after an address");
  return address;
}

// RFC 3501 writes the addresses of a list one after the other without blanks; some servers put
// blanks between them, and an empty list "()" is read as an empty list.
AddressList read_address_list(Reader& reader) {
  if (reader.next_is_nil()) {
    reader.skip_nil();
    return std::nullopt;
  }
  std::vector<Address> addresses;
  reader.expect('(', "an address list");
  reader.skip_spaces();
  while (reader.ok() && !reader.consume(')')) {
    addresses.push_back(read_address(reader));
    reader.skip_spaces();
  }
  return addresses;
}

Envelope read_envelope(Reader& reader) {
  Envelope envelope;
  reader.expect('(', "an envelope");
  envelope.date = reader.nstring();
  reader.expect_space();
  envelope.subject = reader.nstring();
  for (AddressList* list : {&envelope.from, &envelope.sender, &envelope.reply_to, &envelope.to,
                            &envelope.cc, &envelope.bcc}) {
    reader.expect_space();
    *list = read_address_list(reader);
  }
  reader.expect_space();
  envelope.in_reply_to = reader.nstring();
  reader.expect_space();
  envelope.message_id = reader.nstring();
  reader.skip_spaces();
  reader.expect(')', "\")\" after an envelope");
  return envelope;
}

// The section of BODY[...]: everything up to the closing bracket, quoted names included.
std::string read_section(Reader& reader) {
  std::string section;
  while (reader.ok() && !reader.consume(']')) {
    if (reader.peek() == '"') {
      section += '"' + reader.quoted() + '"';
      continue;
    }
    auto taken = reader.take_while(
        [](int c) { return c != ']' && c != '"' && c != '\r' && c != '\n' && c >= 0; });
    if (taken.empty()) {
      reader.fail("unterminated section");
      break;
    }
    section += taken;
  }
  return section;
}

void read_fetch_item(Reader& reader, FetchData& fetch) {
  const std::string_view name =
      reader.take_while([](int c) { return !ends_word(c) && c != '[' && c != ']' && c != '<'; });
  if (name.empty()) return reader.fail("expected a FETCH item");
  std::optional<std::string> section;
  std::optional<std::uint32_t> origin;
  if (reader.consume('[')) section = read_section(reader);
  if (reader.consume('<')) {
    origin = reader.number();
    reader.expect('>', "\">\" after an origin");
  }
  reader.expect_space();

  if (is_keyword(name, "BODY") && section) {
    fetch.body_sections.push_back(BodySection{std::move(*section), origin, reader.nstring()});
  } else if (is_keyword(name, "UID")) {
    fetch.uid = reader.number();
  } else if (is_keyword(name, "FLAGS")) {
    fetch.flags = reader.flag_list();
  } else if (is_keyword(name, "ENVELOPE")) {
    fetch.envelope = read_envelope(reader);
  } else if (is_keyword(name, "RFC822.SIZE")) {
    fetch.rfc822_size = reader.number();
  } else if (is_keyword(name, "INTERNALDATE")) {
    fetch.internal_date = reader.nstring();
  } else if (is_keyword(name, "RFC822")) {
    fetch.rfc822 = reader.nstring();
  } else if (is_keyword(name, "RFC822.HEADER")) {
    fetch.rfc822_header = reader.nstring();
  } else if (is_keyword(name, "RFC822.TEXT")) {
    fetch.rfc822_text = reader.nstring();
  } else {
    reader.skip_value();
  }
}

FetchData read_fetch(Reader& reader, std::uint32_t sequence) {
  FetchData fetch;
  fetch.sequence = sequence;
  reader.expect('(', "\"(\" after FETCH");
  reader.skip_spaces();
  while (reader.ok() && !reader.consume(')')) {
    read_fetch_item(reader, fetch);
    reader.skip_spaces();
  }
  return fetch;
}

ListEntry read_list_entry(Reader& reader) {
  ListEntry entry;
  entry.attributes = reader.flag_list();
  reader.expect_space();
  if (reader.next_is_nil()) {
    reader.skip_nil();
  } else {
    auto delimiter = reader.quoted();
    if (delimiter.size() != 1) reader.fail("expected a one-character hierarchy delimiter");
    if (!delimiter.empty()) entry.delimiter = delimiter.front();
  }
  reader.expect_space();
  entry.name = reader.astring();
  // LIST-EXTENDED data such as ("CHILDINFO" ("SUBSCRIBED")) is read and dropped.
  reader.skip_spaces();
  while (reader.ok() && !reader.at_line_end()) {
    reader.skip_value();
    reader.skip_spaces();
  }
  return entry;
}

SearchHits read_search(Reader& reader) {
  SearchHits hits;
  reader.skip_spaces();
  while (reader.ok() && !reader.at_line_end()) {
    if (reader.peek() == '(') {
      reader.skip_value();  // (MODSEQ n) of CONDSTORE
    } else {
      hits.numbers.push_back(reader.number());
    }
    reader.skip_spaces();
  }
  return hits;
}

CapabilityList read_capabilities(Reader& reader) {
  CapabilityList capabilities;
  reader.skip_spaces();
  while (reader.ok() && !reader.at_line_end()) {
    auto name = reader.take_while([](int c) { return c > ' ' && c != 0x7f; });
    if (name.empty()) {
      reader.fail("expected a capability");
      break;
    }
    capabilities.names.emplace_back(name);
    reader.skip_spaces();
  }
  return capabilities;
}

Untagged read_numbered(Reader& reader) {
  auto number = reader.number();
  reader.expect_space();
  const std::string_view keyword = reader.word();
  if (is_keyword(keyword, "EXISTS")) return ExistsCount{number};
  if (is_keyword(keyword, "RECENT")) return RecentCount{number};
  if (is_keyword(keyword, "EXPUNGE")) return Expunged{number};
  if (is_keyword(keyword, "FETCH")) {
    reader.expect_space();
    return read_fetch(reader, number);
  }
  return OtherUntagged{to_upper(keyword), reader.raw_without_line_end()};
}

Untagged read_untagged(Reader& reader) {
  reader.expect_space();
  if (is_digit(reader.peek())) return read_numbered(reader);
  auto keyword = to_upper(reader.word());
  if (auto status = status_from_word(keyword)) return read_status_text(reader, *status);
  if (keyword == "CAPABILITY") return read_capabilities(reader);
  if (keyword == "FLAGS") {
    reader.expect_space();
    return FlagList{reader.flag_list()};
  }
  if (keyword == "LIST" || keyword == "LSUB") {
    reader.expect_space();
    return read_list_entry(reader);
  }
  if (keyword == "SEARCH") return read_search(reader);
  return OtherUntagged{keyword, reader.raw_without_line_end()};
}

Tagged read_tagged(Reader& reader) {
  Tagged tagged;
  tagged.tag = reader.take_while([](int c) { return c > ' ' && c != 0x7f && c != '+'; });
  if (tagged.tag.empty()) reader.fail("expected a tag");
  reader.expect_space();
  auto keyword = to_upper(reader.word());
  auto status = status_from_word(keyword);
  if (!status || *status == Status::preauth || *status == Status::bye) {
    reader.fail("expected OK, NO or BAD after a tag");
    return tagged;
  }
  tagged.status = read_status_text(reader, *status);
  return tagged;
}

}  // namespace

std::expected<Response, std::string> parse_response(std::string_view response) {
  Reader reader(response);
  // Built where it is answered: a FETCH response is large, and every move of it costs.
  std::expected<Response, std::string> result;
  Response& parsed = *result;
  if (reader.consume('+')) {
    reader.consume(' ');
    parsed = Continuation{reader.rest_of_line()};
  } else if (reader.consume('*')) {
    const Untagged& untagged = parsed.emplace<Untagged>(read_untagged(reader));
    // A response of a kind this client has no type for is kept whole, as the server sent it.
    if (std::holds_alternative<OtherUntagged>(untagged)) reader.skip_to_final_line_end();
  } else {
    parsed = read_tagged(reader);
  }
  reader.expect_end();
  if (!reader.ok()) result = std::unexpected(reader.error());
  return result;
}

}  // namespace tervalo::imap

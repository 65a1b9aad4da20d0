/*
 * Writes and reads ConversationThread JSON and collects a conversation's distinct senders. The
 * writer takes a ConversationThreadView whose messages are already-written JSON texts and copies
 * them verbatim. writeConversationThreads writes each thread's messages into one scratch buffer
 * and slices it into such views. The reader accepts only an array of objects in which all nine
 * fields occur exactly once, skips unknown keys, and fails as a whole on the first error.
 * Participants keeps the first spelling of each sender name, comparing lower-case forms.
 */
#include "email/conversation_thread.hpp"

#include "email/mail_text.hpp"
#include "json/json_describe.hpp"
#include "json/json_reader.hpp"
#include "json/json_write.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine {

namespace {

constexpr std::string_view record_name = "struct ConversationThread";

// The named enumerators follow field_names position for position, so a name's index is its Field
// and its bit in read_thread's seen mask. other stays last and has no name.
enum class Field {
  id,
  normalizedSubject,
  emails,
  latestEmail,
  unreadCount,
  totalCount,
  hasAttachment,
  participants,
  folders,
  other
};

constexpr std::string_view field_names[] = {
    "id",         "normalizedSubject", "emails",       "latestEmail", "unreadCount",
    "totalCount", "hasAttachment",     "participants", "folders"};

Field field_of(std::string_view key) {
  for (std::size_t i = 0; i < std::size(field_names); ++i) {
    if (field_names[i] == key) return static_cast<Field>(i);
  }
  return Field::other;
}

void write_strings(std::string& out, std::span<const std::string> values) {
  out += '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out += ',';
    json::append_string_literal(out, values[i]);
  }
  out += ']';
}

// Appends to values and fails on the first element that is not a string.
json::Result<void> read_strings(json::Reader& reader, std::vector<std::string>& values) {
  if (auto ok = reader.begin_array(); !ok) return ok;
  for (;;) {
    const auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) return {};
    auto value = reader.read_string();
    if (!value) return std::unexpected(std::move(value.error()));
    values.push_back(std::move(*value));
  }
}

// On failure the field keeps its previous value.
template <typename T>
json::Result<void> assign(json::Result<T> value, T& field) {
  if (!value) return std::unexpected(std::move(value.error()));
  field = std::move(*value);
  return {};
}

json::Result<void> read_field(json::Reader& reader, Field field, ConversationThread& thread) {
  switch (field) {
    case Field::id:
      return reader.read_string_into(thread.id);
    case Field::normalizedSubject:
      return reader.read_string_into(thread.normalizedSubject);
    case Field::emails:
      return assign(readEmailArray(reader), thread.emails);
    case Field::latestEmail:
      return assign(readEmail(reader), thread.latestEmail);
    case Field::unreadCount:
      return assign(reader.read_u32(), thread.unreadCount);
    case Field::totalCount:
      return assign(reader.read_u32(), thread.totalCount);
    case Field::hasAttachment:
      return assign(reader.read_bool(), thread.hasAttachment);
    case Field::participants:
      return read_strings(reader, thread.participants);
    case Field::folders:
      return read_strings(reader, thread.folders);
    case Field::other:
      break;
  }
  return reader.skip_value();
}

json::Result<ConversationThread> read_thread(json::Reader& reader) {
  if (auto ok = reader.begin_object(record_name); !ok) return std::unexpected(ok.error());
  ConversationThread thread;
  // Bit i is set once field i has been read. Nine bits fit easily; "participants", at index 7,
  // uses 0x80.
  std::uint32_t seen = 0;
  std::string_view key;
  for (;;) {
    const auto more = reader.next_key(key);
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    const Field field = field_of(key);
    if (field != Field::other) {
      const std::uint32_t bit = 1u << static_cast<unsigned>(field);
      // Only named fields are checked, so an unknown key may repeat freely.
      if ((seen & bit) != 0) return std::unexpected(reader.error_here(json::duplicate_field(key)));
      seen |= bit;
    }
    if (auto ok = read_field(reader, field, thread); !ok) return std::unexpected(ok.error());
  }
  // The first missing field in field_names order is reported: an object lacking both folders and
  // id reports id.
  for (std::size_t i = 0; i < std::size(field_names); ++i) {
    if ((seen & (1u << i)) == 0)
      return std::unexpected(reader.error_here(json::missing_field(field_names[i])));
  }
  return thread;
}

// The name a sender is listed under: the display name of "Name <address>" without its
// quotes, else the whole text.
std::string_view participant_name(std::string_view from) {
  // For "Ann Lee" <a@x> the name is Ann Lee. "<a@x>" has an empty name and is kept whole, and an
  // empty sender is listed as Unknown.
  if (from.empty()) return "Unknown";
  const std::size_t angle = from.find('<');
  if (angle == std::string_view::npos) return from;
  const std::string_view name = trim_character(trim_white_space(from.substr(0, angle)), '"');
  return name.empty() ? from : name;
}

}  // namespace

// Fields come out in a fixed order. emails and latestEmail are copied unchecked, so they must
// already be JSON objects.
void writeConversationThread(std::string& out, const ConversationThreadView& thread) {
  out += "{\"id\":";
  json::append_string_literal(out, thread.id);
  out += ",\"normalizedSubject\":";
  json::append_string_literal(out, thread.normalizedSubject);
  out += ",\"emails\":[";
  for (std::size_t i = 0; i < thread.emails.size(); ++i) {
    if (i > 0) out += ',';
    out += thread.emails[i];
  }
  out += "],\"latestEmail\":";
  out += thread.latestEmail;
  out += ",\"unreadCount\":";
  json::append_unsigned(out, thread.unreadCount);
  out += ",\"totalCount\":";
  json::append_unsigned(out, thread.totalCount);
  out += ",\"hasAttachment\":";
  out += thread.hasAttachment ? "true" : "false";
  out += ",\"participants\":";
  write_strings(out, thread.participants);
  out += ",\"folders\":";
  write_strings(out, thread.folders);
  out += '}';
}

void writeConversationThreads(std::string& out, const std::vector<ConversationThread>& threads) {
  out += '[';
  // texts, ends and emails are reused from thread to thread. Each thread's messages, then its
  // latest message, are written into texts back to back, and ends records where each message ends.
  std::string texts;
  std::vector<std::size_t> ends;
  std::vector<std::string_view> emails;
  for (std::size_t t = 0; t < threads.size(); ++t) {
    const ConversationThread& thread = threads[t];
    if (t > 0) out += ',';
    texts.clear();
    ends.clear();
    for (const Email& email : thread.emails) {
      writeEmail(texts, email);
      ends.push_back(texts.size());
    }
    writeEmail(texts, thread.latestEmail);
    // Views are taken only after all writes, since appending to texts may move its characters.
    // With messages of 10 and 12 characters, ends is {10, 22}, the views cover 0-10 and 10-22, and
    // the latest message runs from 22 to the end.
    emails.clear();
    for (std::size_t i = 0, start = 0; i < ends.size(); start = ends[i++])
      emails.push_back(std::string_view(texts).substr(start, ends[i] - start));
    // With no messages, the latest message starts at 0.
    const std::size_t latest_start = ends.empty() ? 0 : ends.back();
    writeConversationThread(
        out, {thread.id, thread.normalizedSubject, emails,
              std::string_view(texts).substr(latest_start), thread.unreadCount, thread.totalCount,
              thread.hasAttachment, thread.participants, thread.folders});
  }
  out += ']';
}

json::Result<std::vector<ConversationThread>> readConversationThreads(std::string_view text) {
  json::Reader reader(text);
  if (auto ok = reader.begin_array(); !ok) return std::unexpected(ok.error());
  std::vector<ConversationThread> threads;
  for (;;) {
    const auto more = reader.next_element();
    if (!more) return std::unexpected(more.error());
    if (!*more) break;
    auto thread = read_thread(reader);
    if (!thread) return std::unexpected(std::move(thread.error()));
    threads.push_back(std::move(*thread));
  }
  if (auto ok = reader.finish(); !ok) return std::unexpected(ok.error());
  return threads;
}

// The name's lower-case form is built in the reused scratch text and looked up as a view. After
// "Ann", the sender "ANN <a@x>" yields ANN, whose form ann is already known, so only Ann stays.
void Participants::add(std::string_view from) {
  const std::string_view name = participant_name(from);
  lower_case_name_.clear();
  append_lower_case(lower_case_name_, name);
  if (lower_case_names_.contains(std::string_view(lower_case_name_))) return;
  lower_case_names_.emplace(lower_case_name_);
  names_.emplace_back(name);
}

// Names appear in the order in which the emails first bring them.
std::vector<std::string> participantsOf(const std::vector<Email>& emails) {
  Participants participants;
  for (const Email& email : emails) participants.add(email.from);
  return participants.take();
}

}  // namespace tervalo::engine

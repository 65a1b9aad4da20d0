/*
 * Reduces the server's status, summary, time and known-value answers to flat JSON records. The
 * status and summary readers pick their element with rootElement and share counters(). counters()
 * looks up each wanted Counter by its key, then by its alternative name, and writes one integer
 * per output key. The two time readers share server_time(), and the two known-value readers walk
 * every parsed element themselves.
 */
#include "processors/session_processors.hpp"

#include "json/json_write.hpp"
#include "processors/processor_frame.hpp"
#include "utils/json_object.hpp"

namespace tervalo::engine {

namespace {

// One counter of a status record: its output key and the member names tried in order (the
// output key first, then an alternative name when the server has one).
struct Counter {
  std::string_view key;
  // Empty when the server has no other name; counters() then looks up the key alone.
  std::string_view alternative;
};

// Shared by the status and summary readers. processReadStatus uses the same pairs with the names
// swapped.
constexpr Counter mailbox_size{"mailboxSize", "storageUsed"};
constexpr Counter mailbox_quota{"mailboxQuota", "storageLimit"};
constexpr Counter file_storage_size{"fileStorageSize", {}};
constexpr Counter file_storage_quota{"fileStorageQuota", {}};
constexpr Counter messages_total{"messagesTotal", "messages"};
constexpr Counter messages_unread{"messagesUnread", "unread"};

std::string counters(const json::Value& root, std::initializer_list<Counter> wanted) {
  json::Object record;
  for (const Counter& counter : wanted) {
    // A non-empty alternative is passed to firstIntField after the key, so the key is tried first.
    const std::int64_t value = counter.alternative.empty()
                                   ? firstIntField(root, {counter.key})
                                   : firstIntField(root, {counter.key, counter.alternative});
    // Every wanted key is written, whatever firstIntField answers, so a record always has the same
    // keys as the list it was given.
    record.insert_or_assign(std::string(counter.key), value);
  }
  return json::write(record);
}

std::string server_time(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // The time comes from the first non-empty string of "time" and then "serverTime". A missing
  // timezone gives "".
  const json::Value& root = rootElement(elements, {"readTime", "time"}, "time");
  return json::write(make_object("serverTime", firstStringField(root, {"time", "serverTime"}),
                                 "timezone", jsonStringField(root, "timezone"), "timezoneOffset",
                                 intField(root, "timezoneOffset")));
}

}  // namespace

std::string processSessionReadStatus(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  return counters(rootElement(elements, {"readStatus", "accountStatus"}),
                  {mailbox_size, mailbox_quota, file_storage_size, file_storage_quota,
                   messages_total, messages_unread});
}

std::string processGetSummary(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // The six status counters plus three more, each written under its *Count key with the short name
  // as the alternative.
  return counters(rootElement(elements, {"summary", "getSummary"}, "mailboxSize"),
                  {mailbox_size,
                   mailbox_quota,
                   file_storage_size,
                   file_storage_quota,
                   messages_total,
                   messages_unread,
                   {"contactsCount", "contacts"},
                   {"eventsCount", "events"},
                   {"tasksCount", "tasks"}});
}

std::string processReadStatus(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  // The other naming: storageUsed is tried before mailboxSize, and the output keys are
  // storageUsed, storageLimit, messagesCount and unreadCount.
  return counters(rootElement(elements, {"readStatus", "accountStatus"}, "storageUsed"),
                  {{"storageUsed", "mailboxSize"},
                   {"storageLimit", "mailboxQuota"},
                   {"messagesCount", "messagesTotal"},
                   {"unreadCount", "messagesUnread"}});
}

// Same record as processSessionReadTime; both share server_time.
std::string processReadTime(std::string_view data_json) {
  return server_time(data_json);
}

std::string processSessionReadTime(std::string_view data_json) {
  return server_time(data_json);
}

std::string processSessionKnownValues(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Object lists;
  for (const json::Value& element : elements) {
    // Each element named by "name", or else by "key", becomes one list. Unnamed elements are
    // skipped, and a later element with the same name replaces the earlier list.
    const std::string_view name = firstStringField(element, {"name", "key"});
    if (name.empty()) continue;
    json::Array texts;
    for (const json::Value& child : elementChildren(element)) {
      // Children without a "_text" value add nothing; the remaining texts keep the children's
      // order.
      if (const auto text = optionalStringField(child, "_text")) texts.emplace_back(*text);
    }
    lists.insert_or_assign(std::string(name), std::move(texts));
  }
  return json::write(lists);
}

std::string processListKnownValues(std::string_view data_json) {
  const json::Array elements = parseElementArray(data_json);
  json::Array values;
  for (const json::Value& element : elements) {
    // One value per element: the first of _text, value and email that gives a string. An element
    // with none adds nothing to the array.
    for (std::string_view key : {"_text", "value", "email"}) {
      if (const auto text = optionalStringField(element, key)) {
        values.emplace_back(*text);
        break;
      }
    }
  }
  return json::write(values);
}

}  // namespace tervalo::engine

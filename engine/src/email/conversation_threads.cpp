#include "email/conversation_threads.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <unordered_map>

#include "email/conversation_thread.hpp"
#include "email/mail_text.hpp"
#include "json/json_reader.hpp"
#include "utils/server_date.hpp"
#include "utils/unicode_case.hpp"

namespace tervalo::engine {

namespace {

constexpr double window_ms = 2592000000.0;  // 30 days

constexpr std::string_view reply_prefixes[] = {
    "re:", "fwd:", "fw:", "aw:", "wg:", "antwort:", "sv:", "vs:", "ref:", "rif:", "tr:", "trs:"};

bool within_window(double a, double b) {
  return std::fabs(a - b) <= window_ms;
}

std::string empty_subject_key(std::string_view uid, std::string_view folder) {
  std::string key = "_empty_";
  key += uid;
  key += '_';
  key += folder;
  return key;
}

bool contains(const std::vector<std::string>& values, std::string_view value) {
  return std::find(values.begin(), values.end(), value) != values.end();
}

// Stable, so messages of one date keep their order.
void sort_oldest_first(std::vector<Email>& emails) {
  std::stable_sort(emails.begin(), emails.end(), [](const Email& a, const Email& b) {
    return dateSortKey(a.date) < dateSortKey(b.date);
  });
}

void sort_newest_first(std::vector<ConversationThread>& threads) {
  std::vector<double> keys(threads.size());
  std::transform(threads.begin(), threads.end(), keys.begin(),
                 [](const ConversationThread& t) { return dateSortKey(t.latestEmail.date); });
  std::vector<std::size_t> order(threads.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] > keys[b]; });
  std::vector<ConversationThread> sorted;
  sorted.reserve(threads.size());
  for (std::size_t i : order) sorted.push_back(std::move(threads[i]));
  threads = std::move(sorted);
}

ConversationThread new_thread(std::string id, std::string subject, Email email) {
  ConversationThread thread;
  thread.id = std::move(id);
  thread.normalizedSubject = std::move(subject);
  thread.unreadCount = email.read ? 0 : 1;
  thread.totalCount = 1;
  thread.hasAttachment = email.hasAttachment;
  Participants participants;
  participants.add(email.from);
  thread.participants = participants.take();
  thread.folders = {email.folder};
  thread.latestEmail = email;
  thread.emails.push_back(std::move(email));
  return thread;
}

std::string written(const std::vector<ConversationThread>& threads) {
  std::string out;
  writeConversationThreads(out, threads);
  return out;
}

// A message as the full build threads it: the texts it is grouped by and its JSON text,
// written once however often the answer holds it.
struct ThreadedMessage {
  std::string_view json;
  std::string_view uid;
  std::string_view folder;
  std::string_view from;
  std::string_view subject;  // normalised
  double date_key = 0;
  bool read = false;
  bool hasAttachment = false;
};

// The messages of a list, their texts kept in two buffers for the whole list rather than in
// texts of their own: every message is read into the same Email and reduced to what threading
// needs, so a long list costs few allocations.
// The messages' views point into the list's own buffers, so a list stays where it was read.
struct MessageList {
  MessageList() = default;
  MessageList(const MessageList&) = delete;
  MessageList& operator=(const MessageList&) = delete;

  // False when emails_json is not a JSON array of Email.
  bool read(std::string_view emails_json);

  std::vector<ThreadedMessage> messages;
  std::string written;
  std::string texts;
};

bool MessageList::read(std::string_view emails_json) {
  // Where each message's texts lie, until the buffers stop growing and views can be taken.
  struct Spans {
    std::size_t json, uid, folder, from, subject, end;
  };
  // The messages as written are usually about as long as the list they were read from.
  written.reserve(emails_json.size());
  std::vector<Spans> spans;
  json::Reader reader(emails_json);
  if (!reader.begin_array()) return false;
  Email email;
  for (;;) {
    const auto more = reader.next_element();
    if (!more) return false;
    if (!*more) break;
    if (!readEmailInto(reader, email)) return false;
    Spans& at = spans.emplace_back();
    at.json = written.size();
    writeEmail(written, email);
    at.uid = texts.size();
    texts += email.uid;
    at.folder = texts.size();
    texts += email.folder;
    at.from = texts.size();
    texts += email.from;
    at.subject = texts.size();
    append_normalized_subject(texts, email.subject);
    at.end = texts.size();
    ThreadedMessage& message = messages.emplace_back();
    message.date_key = dateSortKey(email.date);
    message.read = email.read;
    message.hasAttachment = email.hasAttachment;
  }
  if (!reader.finish()) return false;

  const std::string_view all_written = written;
  const std::string_view all_texts = texts;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Spans& at = spans[i];
    const std::size_t json_end = i + 1 < spans.size() ? spans[i + 1].json : all_written.size();
    ThreadedMessage& message = messages[i];
    message.json = all_written.substr(at.json, json_end - at.json);
    message.uid = all_texts.substr(at.uid, at.folder - at.uid);
    message.folder = all_texts.substr(at.folder, at.from - at.folder);
    message.from = all_texts.substr(at.from, at.subject - at.from);
    message.subject = all_texts.substr(at.subject, at.end - at.subject);
  }
  return true;
}

constexpr std::size_t no_message = static_cast<std::size_t>(-1);

// A thread as the full build grows it. Its messages, which arrive oldest first, are chained
// through the build's next-message list from first to last.
struct GrowingThread {
  std::string_view id;  // the key in the build's map of threads, whose nodes stay in place
  std::string_view normalizedSubject;
  std::size_t first = no_message;
  std::size_t last = no_message;
  std::uint32_t totalCount = 0;
  std::size_t latest = no_message;
  double latest_key = 0;
  std::uint32_t unreadCount = 0;
  bool hasAttachment = false;
  std::vector<std::string> folders;
  Participants participants;
};

// The conversations of one normalised subject so far and the newest one's date range and
// thread. Messages arrive in date order, so a message too far from the newest conversation is
// also too far from every older one, whose ranges ended before the newest began: only the
// newest can ever take another message.
struct SubjectConversations {
  std::size_t count = 0;
  double first = 0;
  double last = 0;
  std::size_t newest_thread = 0;
};

// The full build's threads, grown by adding the messages of a list oldest first.
class ThreadGrowth {
 public:
  explicit ThreadGrowth(const MessageList& list)
      : list_(list), next_message_(list.messages.size(), no_message) {}

  void add(std::size_t index) {
    const ThreadedMessage& message = list_.messages[index];
    GrowingThread& thread = threads_[thread_for(message)];
    if (thread.totalCount == 0) {
      thread.normalizedSubject = message.subject;
      thread.first = index;
      thread.latest = index;
      thread.latest_key = message.date_key;
    } else {
      next_message_[thread.last] = index;
      if (message.date_key > thread.latest_key) {
        thread.latest = index;
        thread.latest_key = message.date_key;
      }
    }
    thread.last = index;
    ++thread.totalCount;
    if (!message.read) ++thread.unreadCount;
    thread.hasAttachment = thread.hasAttachment || message.hasAttachment;
    if (!contains(thread.folders, message.folder)) thread.folders.emplace_back(message.folder);
    thread.participants.add(message.from);
  }

  // Newest conversation first, conversations of one date in the order they began.
  std::string write() {
    std::vector<std::size_t> newest_first(threads_.size());
    std::iota(newest_first.begin(), newest_first.end(), 0);
    std::stable_sort(newest_first.begin(), newest_first.end(), [&](std::size_t a, std::size_t b) {
      return threads_[a].latest_key > threads_[b].latest_key;
    });
    std::string out;
    // Every message once in its thread and the newest of each thread once more, and a little
    // for each thread's own fields, so the answer is rarely copied while it grows.
    std::size_t expected_size = list_.written.size() + 2;
    for (const GrowingThread& thread : threads_)
      expected_size += list_.messages[thread.latest].json.size() + 256 + 2 * thread.id.size();
    out.reserve(expected_size);
    out += '[';
    std::vector<std::string_view> emails;
    for (std::size_t index : newest_first) {
      if (out.size() > 1) out += ',';
      GrowingThread& thread = threads_[index];
      emails.clear();
      // Messages were chained in date order, so each thread's list is already oldest first.
      for (std::size_t m = thread.first; m != no_message; m = next_message_[m])
        emails.push_back(list_.messages[m].json);
      const std::vector<std::string> participants = thread.participants.take();
      writeConversationThread(
          out, {thread.id, thread.normalizedSubject, emails, list_.messages[thread.latest].json,
                thread.unreadCount, thread.totalCount, thread.hasAttachment, participants,
                thread.folders});
    }
    out += ']';
    return out;
  }

 private:
  std::size_t thread_for(const ThreadedMessage& message) {
    if (message.subject.empty()) {
      const std::size_t index = thread_for_key(empty_subject_key(message.uid, message.folder));
      // A second message with the same uid and folder replaces the first one's thread.
      GrowingThread& replaced = threads_[index];
      const std::string_view id = replaced.id;
      replaced = GrowingThread{};
      replaced.id = id;
      return index;
    }
    SubjectConversations& known = conversations_[message.subject];
    const double date = message.date_key;
    if (known.count > 0 && (within_window(known.first, date) || within_window(known.last, date))) {
      known.first = std::min(known.first, date);
      known.last = std::max(known.last, date);
    } else {
      known.newest_thread =
          thread_for_key(std::string(message.subject) + ":" + std::to_string(known.count));
      known.first = known.last = date;
      ++known.count;
    }
    return known.newest_thread;
  }

  std::size_t thread_for_key(std::string key) {
    const auto [found, is_new] = thread_of_key_.try_emplace(std::move(key), threads_.size());
    if (is_new) threads_.emplace_back().id = found->first;
    return found->second;
  }

  const MessageList& list_;
  std::vector<GrowingThread> threads_;
  std::vector<std::size_t> next_message_;
  std::unordered_map<std::string, std::size_t> thread_of_key_;
  std::unordered_map<std::string_view, SubjectConversations> conversations_;
};

}  // namespace

std::string normalizeSubject(std::string_view subject) {
  std::string normalized;
  append_normalized_subject(normalized, subject);
  return normalized;
}

void append_normalized_subject(std::string& out, std::string_view subject) {
  std::string_view text = trim_white_space(subject);
  for (bool removed = true; removed;) {
    removed = false;
    for (std::string_view prefix : reply_prefixes) {
      if (starts_with_ignoring_ascii_case(text, prefix)) {
        text = trim_white_space(text.substr(prefix.size()));
        removed = true;
        break;
      }
    }
  }
  append_lower_case(out, text);
}

std::string buildThreads(std::string_view emails_json) {
  MessageList list;
  if (!list.read(emails_json)) return "[]";
  std::vector<std::size_t> order(list.messages.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return list.messages[a].date_key < list.messages[b].date_key;
  });
  ThreadGrowth growth(list);
  for (std::size_t index : order) growth.add(index);
  return growth.write();
}

std::string addEmailToThread(std::string_view threads_json, std::string_view email_json) {
  auto threads = readConversationThreads(threads_json);
  if (!threads) return "[]";
  json::Reader reader(email_json);
  auto email = readEmail(reader);
  if (!email || !reader.finish()) return std::string(threads_json);

  std::string subject = normalizeSubject(email->subject);
  if (subject.empty()) {
    std::string id = empty_subject_key(email->uid, email->folder);
    threads->insert(threads->begin(), new_thread(std::move(id), "", std::move(*email)));
    return written(*threads);
  }
  const double key_date = dateSortKey(email->date);
  const auto takes_message = [&](const ConversationThread& thread) {
    if (thread.normalizedSubject != subject || thread.emails.empty()) return false;
    const auto [oldest, newest] = std::minmax_element(
        thread.emails.begin(), thread.emails.end(),
        [](const Email& a, const Email& b) { return dateSortKey(a.date) < dateSortKey(b.date); });
    return within_window(dateSortKey(oldest->date), key_date) ||
           within_window(dateSortKey(newest->date), key_date);
  };
  const auto match = std::find_if(threads->begin(), threads->end(), takes_message);
  if (match == threads->end()) {
    threads->insert(threads->begin(), new_thread(subject + ":new", subject, std::move(*email)));
  } else {
    ConversationThread& thread = *match;
    ++thread.totalCount;
    if (!email->read) ++thread.unreadCount;
    thread.hasAttachment = thread.hasAttachment || email->hasAttachment;
    if (!contains(thread.folders, email->folder)) thread.folders.push_back(email->folder);
    if (key_date > dateSortKey(thread.latestEmail.date)) thread.latestEmail = *email;
    thread.emails.push_back(std::move(*email));
    sort_oldest_first(thread.emails);
    thread.participants = participantsOf(thread.emails);
  }
  sort_newest_first(*threads);
  return written(*threads);
}

std::string removeEmailFromThread(std::string_view threads_json, std::string_view uid,
                                  std::string_view folder) {
  auto threads = readConversationThreads(threads_json);
  if (!threads) return "[]";
  std::vector<ConversationThread> kept;
  kept.reserve(threads->size());
  for (ConversationThread& thread : *threads) {
    const auto message =
        std::find_if(thread.emails.begin(), thread.emails.end(),
                     [&](const Email& e) { return e.uid == uid && e.folder == folder; });
    if (message == thread.emails.end()) {
      kept.push_back(std::move(thread));
      continue;
    }
    const bool was_unread = !message->read;
    thread.emails.erase(message);
    if (thread.totalCount > 0) --thread.totalCount;
    if (was_unread && thread.unreadCount > 0) --thread.unreadCount;
    if (thread.emails.empty()) continue;
    thread.latestEmail = thread.emails.back();
    thread.hasAttachment = std::any_of(thread.emails.begin(), thread.emails.end(),
                                       [](const Email& e) { return e.hasAttachment; });
    thread.participants = participantsOf(thread.emails);
    thread.folders.clear();
    for (const Email& e : thread.emails) {
      if (!contains(thread.folders, e.folder)) thread.folders.push_back(e.folder);
    }
    std::sort(thread.folders.begin(), thread.folders.end());
    kept.push_back(std::move(thread));
  }
  return written(kept);
}

}  // namespace tervalo::engine

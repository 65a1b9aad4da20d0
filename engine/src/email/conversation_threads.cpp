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

std::string empty_subject_key(const Email& email) {
  return "_empty_" + email.uid + "_" + email.folder;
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

// A thread as the full build grows it. Its messages stay in the input list, which keeps
// them in place for the writer; they arrive oldest first.
struct GrowingThread {
  std::string id;
  std::string normalizedSubject;
  std::vector<const Email*> emails;
  const Email* latest = nullptr;
  double latest_key = 0;
  std::uint32_t unreadCount = 0;
  bool hasAttachment = false;
  std::vector<std::string> folders;
  Participants participants;
};

// The conversations of one normalised subject so far and the newest one's date range.
// Messages arrive in date order, so a message too far from the newest conversation is also
// too far from every older one, whose ranges ended before the newest began: only the newest
// can ever take another message.
struct SubjectConversations {
  std::size_t count = 0;
  double first = 0;
  double last = 0;
  std::string newest_key;
};

}  // namespace

std::string normalizeSubject(std::string_view subject) {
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
  return to_lower_case(text);
}

std::string buildThreads(std::string_view emails_json) {
  json::Reader reader(emails_json);
  auto emails = readEmailArray(reader);
  if (!emails || !reader.finish()) return "[]";

  std::vector<double> keys(emails->size());
  std::transform(emails->begin(), emails->end(), keys.begin(),
                 [](const Email& email) { return dateSortKey(email.date); });
  std::vector<std::size_t> order(emails->size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });

  std::vector<GrowingThread> threads;
  std::unordered_map<std::string, std::size_t> thread_of_key;
  std::unordered_map<std::string, SubjectConversations> conversations;
  for (std::size_t index : order) {
    const Email& email = (*emails)[index];
    const double key_date = keys[index];
    std::string subject = normalizeSubject(email.subject);
    std::string key;
    if (subject.empty()) {
      key = empty_subject_key(email);
      // A second message with the same uid and folder replaces the first one's thread.
      if (const auto found = thread_of_key.find(key); found != thread_of_key.end())
        threads[found->second] = GrowingThread{};
    } else {
      SubjectConversations& known = conversations[subject];
      if (known.count > 0 &&
          (within_window(known.first, key_date) || within_window(known.last, key_date))) {
        known.first = std::min(known.first, key_date);
        known.last = std::max(known.last, key_date);
      } else {
        known.newest_key = subject + ":" + std::to_string(known.count);
        known.first = known.last = key_date;
        ++known.count;
      }
      key = known.newest_key;
    }

    auto [found, is_new] = thread_of_key.try_emplace(key, threads.size());
    if (is_new) threads.emplace_back();
    GrowingThread& thread = threads[found->second];
    if (thread.emails.empty()) {
      thread.id = std::move(key);
      thread.normalizedSubject = std::move(subject);
      thread.latest = &email;
      thread.latest_key = key_date;
    } else if (key_date > thread.latest_key) {
      thread.latest = &email;
      thread.latest_key = key_date;
    }
    thread.emails.push_back(&email);
    if (!email.read) ++thread.unreadCount;
    thread.hasAttachment = thread.hasAttachment || email.hasAttachment;
    if (!contains(thread.folders, email.folder)) thread.folders.push_back(email.folder);
    thread.participants.add(email.from);
  }

  // Newest conversation first, conversations of one date in the order they began.
  std::vector<std::size_t> newest_first(threads.size());
  std::iota(newest_first.begin(), newest_first.end(), 0);
  std::stable_sort(newest_first.begin(), newest_first.end(), [&](std::size_t a, std::size_t b) {
    return threads[a].latest_key > threads[b].latest_key;
  });
  std::string out;
  // Every message is written once in its thread and the newest of each thread once more, so
  // the answer stays within twice the input and is never copied while it grows.
  out.reserve(2 * emails_json.size());
  out += '[';
  for (std::size_t index : newest_first) {
    if (out.size() > 1) out += ',';
    GrowingThread& thread = threads[index];
    const std::vector<std::string> participants = thread.participants.take();
    // Messages were added in date order, so each thread's list is already oldest first.
    writeConversationThread(
        out, {thread.id, thread.normalizedSubject, thread.emails, thread.latest, thread.unreadCount,
              static_cast<std::uint32_t>(thread.emails.size()), thread.hasAttachment, participants,
              thread.folders});
  }
  out += ']';
  return out;
}

std::string addEmailToThread(std::string_view threads_json, std::string_view email_json) {
  auto threads = readConversationThreads(threads_json);
  if (!threads) return "[]";
  json::Reader reader(email_json);
  auto email = readEmail(reader);
  if (!email || !reader.finish()) return std::string(threads_json);

  std::string subject = normalizeSubject(email->subject);
  if (subject.empty()) {
    std::string id = empty_subject_key(*email);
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

// The newest summaries of a mailbox: the cache is first brought up to date with the server
// (new headers, current flags, vanished messages), then the page is read from it.
#include "bridge/imap_adapter/connect_imap.hpp"
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/message_cache_jobs.hpp"
#include "bridge/imap_adapter/summary_conversion.hpp"
#include "bridge/imap_adapter/uid_text.hpp"
#include "runtime/runtime.hpp"

namespace tervalo {
namespace {

// Headers only: BODY.PEEK leaves \Seen alone, and the Content-Type line tells whether the
// message carries attachments.
constexpr std::string_view kSummaryItems = "(UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])";

// New messages start one above the highest cached UID; `since` counts only for a mailbox
// without cached state.
std::string fetch_range(std::uint32_t highest_uid, std::optional<std::string_view> since) {
  if (highest_uid > 0) return std::to_string(highest_uid + 1) + ":*";
  const auto after = since ? parse_uid(*since) : std::nullopt;
  if (!after) return "1:*";
  return std::to_string(*after + 1) + ":*";
}

}  // namespace

asio::awaitable<MailResult<std::vector<MessageSummary>>> ImapAdapter::list_messages(
    std::string_view mailbox_view, std::optional<std::string_view> since, std::uint32_t limit) {
  const std::string account_id = id;
  const std::string mailbox(mailbox_view);

  auto load_state = [account_id, mailbox] { return load_mailbox_state(account_id, mailbox); };
  const MailboxState cached = co_await runtime->run_blocking(std::move(load_state));

  auto session = co_await connect_imap(*this);
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto selected = co_await session->select(mailbox);
  if (!selected) co_return std::unexpected("SELECT: " + selected.error().text);
  const std::uint32_t uid_validity = selected->uid_validity.value_or(0);

  std::uint32_t highest_uid = cached.highest_uid;
  if (cached.uid_validity != 0 && cached.uid_validity != uid_validity) {
    // The server renumbered the mailbox: nothing cached for it names the same message now.
    auto clear = [account_id, mailbox] { clear_cached_mailbox(account_id, mailbox); };
    co_await runtime->run_blocking(std::move(clear));
    highest_uid = 0;
  }

  auto fetched = co_await session->uid_fetch(fetch_range(highest_uid, since), std::string(kSummaryItems));
  if (!fetched) co_return std::unexpected(step_error(fetched.error(), "FETCH: ", "FETCH collect: "));

  ListingUpdate update;
  update.account_id = account_id;
  update.mailbox = mailbox;
  update.uid_validity = uid_validity;
  update.previous_highest_uid = highest_uid;
  update.limit = limit;
  // For a range N:* above every UID the server answers its newest message, which the UID test
  // drops again.
  for (const imap::FetchData& response : fetched->messages) {
    if (auto summary = summarize_fetch(response, mailbox, SummaryVariant::listing, highest_uid)) {
      update.new_summaries.push_back(std::move(*summary));
    }
  }
  fetched->messages.clear();

  // Flags change elsewhere too; a failed refresh only means no flag news this time.
  if (auto flags = co_await session->uid_fetch("1:*", "FLAGS")) {
    for (const imap::FetchData& response : flags->messages) {
      if (response.uid) update.flag_updates.emplace_back(*response.uid, response.flags ? flag_names(*response.flags) : std::vector<std::string>());
    }
  }
  // Only a search that completed with OK lists every UID; anything else must not be taken for
  // an empty mailbox, or the whole cache would be deleted.
  auto searched = co_await session->uid_search("ALL");
  if (searched && searched->completion.status == imap::Status::ok) update.server_uids = std::move(searched->uids);
  co_await session->logout();

  auto store = [update = std::move(update)] { return store_and_page_summaries(update); };
  co_return co_await runtime->run_blocking(std::move(store));
}

}  // namespace tervalo

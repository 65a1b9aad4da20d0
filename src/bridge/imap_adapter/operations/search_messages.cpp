// Searching one mailbox on the server and answering a summary per hit. The message cache is
// neither read nor written.
#include "bridge/imap_adapter/imap_adapter.hpp"
#include "bridge/imap_adapter/mime/summary_conversion.hpp"
#include "bridge/imap_adapter/operations/connect_imap.hpp"
#include "bridge/imap_adapter/operations/search_criteria.hpp"
#include "bridge/imap_adapter/operations/uid_set.hpp"

namespace tervalo {
namespace {

// The same header-only items as the listing: BODY.PEEK leaves \Seen alone.
constexpr std::string_view kSummaryItems =
    "(UID ENVELOPE FLAGS RFC822.SIZE BODY.PEEK[HEADER.FIELDS (Content-Type)])";

}  // namespace

asio::awaitable<MailResult<std::vector<MessageSummary>>> ImapAdapter::search_messages(
    SearchQuery query) {
  // Criteria that do not fit the grammar are refused before any connection is made.
  auto criteria = search_criteria(query.field, query.query);
  if (!criteria) co_return std::unexpected(std::move(criteria.error()));
  const std::string mailbox = query.mailboxes.empty() ? std::string("INBOX") : query.mailboxes[0];

  auto session = co_await connect_imap(*this);
  if (!session) co_return std::unexpected(std::move(session.error()));
  auto selected = co_await session->select(mailbox);
  if (!selected) co_return std::unexpected("SELECT: " + selected.error().text);

  // A NO or BAD completion (criteria the server rejects) only means no hits, except that a
  // server without UTF-8 would answer every search for text beyond ASCII with "no hits".
  auto searched = co_await session->uid_search(std::move(*criteria));
  if (!searched) co_return std::unexpected("SEARCH: " + searched.error().text);
  if (const auto& code = searched->completion.code; code && code->name == "BADCHARSET") {
    co_return std::unexpected("SEARCH: the server cannot search for text in UTF-8: " +
                              searched->completion.text);
  }
  if (searched->uids.empty()) {
    co_await session->logout();
    co_return std::vector<MessageSummary>{};
  }

  // One FETCH for every hit; the set is written as ranges, so it stays short.
  auto fetched = co_await session->uid_fetch(write_uid_set(std::move(searched->uids)),
                                             std::string(kSummaryItems));
  if (!fetched)
    co_return std::unexpected(step_error(fetched.error(), "FETCH: ", "FETCH collect: "));
  std::vector<MessageSummary> summaries;
  for (const imap::FetchData& response : fetched->messages) {
    if (auto summary = summarize_fetch(response, mailbox, SummaryVariant::search)) {
      summaries.push_back(std::move(*summary));
    }
  }
  co_await session->logout();
  co_return summaries;
}

}  // namespace tervalo

/*
 * Tests of the per-account message cache against a real SQLite file under a temporary
 * XDG_DATA_HOME. Most tests pass a ListingUpdate from the fixture (mailbox INBOX, UID validity 7)
 * through store_and_page_summaries, then check the page, the mailbox state or raw rows. Others
 * open the cache and call cache_insert_messages or cache_update_flags directly to check batching
 * and how many rows change. Two tests put a plain file where the cache folder goes, to check the
 * answer given when no cache can be opened.
 */
#include "bridge/imap_adapter/cache/message_cache.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "bridge/imap_adapter/cache/message_cache_jobs.hpp"
#include "bridge/imap_adapter/cache/message_cache_sql.hpp"
#include "store/cache_dir.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

constexpr const char* kAccount = "acct";
constexpr const char* kInbox = "INBOX";

// The mailbox is set to "ignored" on purpose: pages must carry the mailbox the rows were stored
// under, so this value must not come back.
MessageSummary summary(std::string uid, std::vector<std::string> flags = {}) {
  MessageSummary made;
  made.uid = std::move(uid);
  made.mailbox = "ignored";
  made.subject = "Subject " + made.uid;
  made.from = {Address{"Ann", "ann@example.org"}};
  made.to = {Address{"", "bob@example.org"}};
  made.date = "Mon, 1 Jan 2024 10:00:00 +0000";
  made.flags = std::move(flags);
  made.size = 1234;
  made.has_attachments = true;
  return made;
}

std::vector<std::string> uids_of(const std::vector<MessageSummary>& summaries) {
  std::vector<std::string> uids;
  for (const auto& s : summaries) uids.push_back(s.uid);
  return uids;
}

class MessageCacheTest : public ::testing::Test {
 protected:
  // The final 1 makes setenv overwrite any existing value, so each test gets a fresh cache under
  // its own folder, in the "tervalo" subfolder the other tests look into.
  void SetUp() override { setenv("XDG_DATA_HOME", folder_.path().c_str(), 1); }

  ListingUpdate update(std::vector<MessageSummary> summaries, std::uint32_t limit = 50) {
    ListingUpdate made;
    made.account_id = kAccount;
    made.mailbox = kInbox;
    made.new_summaries = std::move(summaries);
    // UID validity 7 is what the state checks expect back, as in MailboxState{7, 120, 0}.
    made.uid_validity = 7;
    made.limit = limit;
    return made;
  }

  testing::TempDir folder_;
};

TEST_F(MessageCacheTest, FirstOpenCreatesTheFolderFileAndTablesAndUsesTheWalJournal) {
  auto cache = open_cache_db(kAccount);
  ASSERT_TRUE(cache.has_value());
  EXPECT_TRUE(std::filesystem::exists(message_cache_file(kAccount)));
  SQLite::Statement journal(cache->database, "PRAGMA journal_mode");
  ASSERT_TRUE(journal.executeStep());
  EXPECT_EQ(journal.getColumn(0).getString(), "wal");
  SQLite::Statement tables(cache->database,
                           "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  std::vector<std::string> names;
  while (tables.executeStep()) names.push_back(tables.getColumn(0).getString());
  EXPECT_EQ(names, (std::vector<std::string>{"bodies", "mailbox_state", "messages"}));
  // A second open on the existing file must succeed too, because the schema only creates tables
  // that are missing.
  EXPECT_TRUE(open_cache_db(kAccount).has_value());
}

TEST_F(MessageCacheTest, AnIdThatIsNoPlainFileNameHasNoCache) {
  // Each id must be refused, and "../escape" must not create a file outside the cache folder, as
  // the next check confirms.
  for (const char* id : {"", "..", "accounts", "../escape", "a/b"}) {
    EXPECT_FALSE(open_cache_db(id).has_value()) << id;
  }
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "tervalo" / "escape.db"));
}

TEST_F(MessageCacheTest, StoredSummariesReadBackNewestFirstWithinTheLimit) {
  std::vector<MessageSummary> many;
  for (int uid = 1; uid <= 120; ++uid) many.push_back(summary(std::to_string(uid)));
  // With 120 summaries and a limit of 50, the page holds UIDs 120 down to 71 (120 - 50 + 1), and
  // the state records 120 as the highest UID.
  const auto page = store_and_page_summaries(update(many, 50));
  ASSERT_EQ(page.size(), 50u);
  EXPECT_EQ(page.front().uid, "120");
  EXPECT_EQ(page.back().uid, "71");
  EXPECT_EQ(page.front().mailbox, kInbox);
  EXPECT_EQ(page.front().from, (std::vector<Address>{{"Ann", "ann@example.org"}}));
  EXPECT_EQ(page.front().to, (std::vector<Address>{{"", "bob@example.org"}}));
  EXPECT_EQ(page.front().size, 1234u);
  EXPECT_TRUE(page.front().has_attachments);
  EXPECT_EQ(load_mailbox_state(kAccount, kInbox), (MailboxState{7, 120, 0}));
}

TEST_F(MessageCacheTest, StoringAUidAgainKeepsOneRowHoldingTheSecond) {
  auto first = summary("5");
  auto second = summary("5");
  second.subject = "second";
  store_and_page_summaries(update({first}));
  const auto page = store_and_page_summaries(update({second}));
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].subject, "second");
}

TEST_F(MessageCacheTest, UidTextsThatAreNoNumbersLandOnUidZero) {
  // "abc" and "-5" both become UID 0, so the second replaces the first under the (mailbox, uid)
  // key and one row is left.
  const auto page = store_and_page_summaries(update({summary("abc"), summary("-5")}));
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].uid, "0");
  // No plain number among them: the state keeps the previous highest UID.
  EXPECT_EQ(load_mailbox_state(kAccount, kInbox).highest_uid, 0u);
}

TEST_F(MessageCacheTest, ASummaryWithoutSendersReadsBackWithOneEmptySender) {
  auto nobody = summary("3");
  nobody.from.clear();
  const auto page = store_and_page_summaries(update({nobody}));
  ASSERT_EQ(page.size(), 1u);
  EXPECT_EQ(page[0].from, (std::vector<Address>{{"", ""}}));
}

// Rows go in many to a statement: every row must read back with its own values, whichever
// statement and place in it wrote it, a UID given twice keeps its later row, and a row the
// database refuses is left out without losing its neighbours.
TEST_F(MessageCacheTest, ABatchReadsBackRowForRowAndLeavesOutOnlyARefusedRow) {
  auto cache = open_cache_db(kAccount);
  ASSERT_TRUE(cache);
  // This temporary trigger aborts any insert whose subject is "refused", so the test can show that
  // a refused row drops only itself.
  cache->database.exec(
      "CREATE TEMP TRIGGER refuse BEFORE INSERT ON messages WHEN NEW.subject = 'refused' "
      "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto varied = [](int n) {
    MessageSummary made = summary(
        std::to_string(n), n % 2 ? std::vector<std::string>{"Seen"} : std::vector<std::string>{});
    made.from = {Address{"Sender " + std::to_string(n), "s" + std::to_string(n) + "@example.org"}};
    made.to = {Address{"To " + std::to_string(n), "t@example.org"}};
    made.cc = n % 3 ? std::vector<Address>{} : std::vector<Address>{{"", "c@example.org"}};
    made.date = "date " + std::to_string(n);
    made.size = static_cast<std::uint64_t>(n) * 10;
    made.has_attachments = n % 4 == 0;
    return made;
  };
  std::vector<MessageSummary> batch;
  for (int n = 1; n <= 130; ++n) batch.push_back(varied(n));
  batch[9].subject = "first of 10";  // UID 10 again in a later statement wins
  batch[70] = varied(10);            // takes the place of UID 71
  batch[70].subject = "second of 10";
  batch[30].subject = "refused";   // in a full statement
  batch[120].subject = "refused";  // among the rows written one by one
  cache_insert_messages(*cache, kInbox, batch);

  // Keyed by UID, the map keeps the later of two rows for one UID, matching INSERT OR REPLACE, and
  // it skips refused rows. UID 71 never appears, because its place holds UID 10.
  std::map<std::string, MessageSummary> expected;
  for (const MessageSummary& row : batch) {
    if (row.subject != "refused") expected[row.uid] = row;
  }
  SQLite::Statement page(cache->database, std::string(cache_sql::kPage));
  page.bind(1, kInbox);
  // The limit of 1000 is above the 129 distinct UIDs, so the page reads every stored row.
  page.bind(2, 1000);
  std::size_t read = 0;
  while (page.executeStep()) {
    auto row = map_cached_summary_row(page, kInbox);
    ASSERT_TRUE(row);
    ASSERT_TRUE(expected.contains(row->uid)) << row->uid;
    MessageSummary want = expected[row->uid];
    // map_cached_summary_row fills the mailbox from its argument, so the expected row needs the
    // same value.
    want.mailbox = kInbox;
    EXPECT_EQ(*row, want) << row->uid;
    ++read;
  }
  // Comparing the count proves there are no extra rows: 130 entries, minus the replaced UID 71,
  // minus the refused UIDs 31 and 121, leaves 127.
  EXPECT_EQ(read, expected.size());
  EXPECT_EQ(expected["10"].subject, "second of 10");
  EXPECT_FALSE(expected.contains("31"));
  EXPECT_FALSE(expected.contains("121"));
}

TEST(FlagNames, AreJoinedWithCommasAndSplitKeepingEmptyPieces) {
  EXPECT_EQ(join_flag_names({"Seen", "Flagged"}), "Seen,Flagged");
  EXPECT_EQ(split_flag_names("Seen,Flagged"), (std::vector<std::string>{"Seen", "Flagged"}));
  EXPECT_EQ(split_flag_names(""), std::vector<std::string>{});
  // Splitting "" yields no names, not one empty name, while "a,,b" keeps its empty middle piece.
  EXPECT_EQ(split_flag_names("a,,b"), (std::vector<std::string>{"a", "", "b"}));
}

TEST_F(MessageCacheTest, FlagUpdatesRewriteCachedRowsOnly) {
  store_and_page_summaries(update({summary("1", {"Seen"}), summary("2")}));
  auto refresh = update({});
  // UID 99 has no cached row, so its update writes nothing. The page is newest first, so page[0]
  // is UID 2 and page[1] is UID 1.
  refresh.flag_updates = {{1, {}}, {2, {"Seen", "Flagged"}}, {99, {"Seen"}}};
  const auto page = store_and_page_summaries(refresh);
  ASSERT_EQ(page.size(), 2u);
  EXPECT_EQ(page[0].flags, (std::vector<std::string>{"Seen", "Flagged"}));
  EXPECT_TRUE(page[1].flags.empty());
}

// A refresh writes only the rows whose flags changed; the result is that of writing them all:
// a UID listed twice ends with its last flags, a row without flags text gets the new text.
TEST_F(MessageCacheTest, FlagUpdatesWriteOnlyTheRowsThatChange) {
  store_and_page_summaries(
      update({summary("1", {"Seen"}), summary("2"), summary("3", {"Seen"}), summary("4")}));
  auto cache = open_cache_db(kAccount);
  ASSERT_TRUE(cache);
  // With NULL flags on UID 4, an update to no flags is still a change, since the stored text
  // differs from "".
  cache->database.exec("UPDATE messages SET flags = NULL WHERE uid = 4");
  const int before = cache->database.getTotalChanges();
  cache_update_flags(*cache, kInbox,
                     {{3, {"Seen"}}, {1, {"Seen"}}, {2, {"Flagged"}}, {2, {}}, {4, {}}, {99, {}}});
  // Three writes fit only this trace: UID 2 is written twice (to Flagged, then back to empty) and
  // UID 4 goes from NULL to empty. UIDs 1 and 3 already hold Seen, and UID 99 has no row.
  EXPECT_EQ(cache->database.getTotalChanges() - before, 3);

  SQLite::Statement rows(cache->database, "SELECT uid, flags FROM messages ORDER BY uid");
  std::vector<std::pair<int, std::string>> flags;
  while (rows.executeStep())
    flags.emplace_back(rows.getColumn(0).getInt(), rows.getColumn(1).getString());
  EXPECT_EQ(flags,
            (std::vector<std::pair<int, std::string>>{{1, "Seen"}, {2, ""}, {3, "Seen"}, {4, ""}}));
}

TEST_F(MessageCacheTest, VanishedMessagesLeaveOnlyAfterACompleteServerAnswer) {
  store_and_page_summaries(update({summary("5"), summary("7"), summary("9")}));
  MessageDetail body;
  body.text_body = "seven";
  // The body of UID 7 is stored so that the test can check that a vanished message loses its body
  // as well.
  store_cached_body(kAccount, kInbox, body, 7);

  auto failed_search = update({});
  // With server_uids left empty, the server's answer counts as incomplete, so no cached row is
  // removed.
  EXPECT_EQ(uids_of(store_and_page_summaries(failed_search)),
            (std::vector<std::string>{"9", "7", "5"}));

  auto without_seven = update({});
  without_seven.server_uids = std::vector<std::uint32_t>{9, 5};
  EXPECT_EQ(uids_of(store_and_page_summaries(without_seven)), (std::vector<std::string>{"9", "5"}));
  auto cache = open_cache_db(kAccount);
  SQLite::Statement bodies(cache->database, "SELECT COUNT(*) FROM bodies");
  ASSERT_TRUE(bodies.executeStep());
  // A count of 0 shows that UID 7's body left together with its summary.
  EXPECT_EQ(bodies.getColumn(0).getInt(), 0);

  // A complete answer that lists nothing means the mailbox is empty now.
  auto emptied = update({});
  emptied.server_uids = std::vector<std::uint32_t>{};
  EXPECT_TRUE(store_and_page_summaries(emptied).empty());
}

TEST_F(MessageCacheTest, ACachedMessageNeedsBothItsSummaryAndItsBody) {
  store_and_page_summaries(update({summary("4", {"Seen"})}));
  // UID 4 has a summary but no body yet, so it is not yet a cached message.
  EXPECT_FALSE(load_cached_message(kAccount, kInbox, 4).has_value());

  MessageDetail opened;
  opened.text_body = "text";
  opened.html_body = "<p>html</p>";
  opened.bcc = {Address{"", "hidden@example.org"}};
  opened.headers = {{"X-Test", "1"}};
  opened.attachments = {AttachmentInfo{"2", "a.pdf", "application/pdf", 10, std::nullopt}};
  store_cached_body(kAccount, kInbox, opened, 4);

  const auto cached = load_cached_message(kAccount, kInbox, 4);
  ASSERT_TRUE(cached.has_value());
  EXPECT_EQ(cached->uid, "4");
  EXPECT_EQ(cached->subject, "Subject 4");
  EXPECT_EQ(cached->flags, (std::vector<std::string>{"Seen"}));
  EXPECT_EQ(cached->text_body, "text");
  EXPECT_EQ(cached->html_body, "<p>html</p>");
  EXPECT_EQ(cached->attachments, opened.attachments);
  // The body insert writes only the text, the HTML and the attachments, so bcc and headers come
  // back empty.
  EXPECT_TRUE(cached->bcc.empty());
  EXPECT_TRUE(cached->headers.empty());
}

TEST_F(MessageCacheTest, ClearingAMailboxForgetsItsRowsBodiesAndState) {
  store_and_page_summaries(update({summary("1")}));
  // Even an empty MessageDetail stores a body row, so clearing has both a summary and a body to
  // remove.
  store_cached_body(kAccount, kInbox, MessageDetail{}, 1);
  clear_cached_mailbox(kAccount, kInbox);
  EXPECT_EQ(load_mailbox_state(kAccount, kInbox), MailboxState{});
  EXPECT_TRUE(store_and_page_summaries(update({})).empty());
  EXPECT_FALSE(load_cached_message(kAccount, kInbox, 1).has_value());
}

TEST_F(MessageCacheTest, WithoutACacheTheNewSummariesAreAnsweredNewestFirst) {
  // A file where the folder should be: the cache cannot be created.
  std::filesystem::create_directories(folder_.path() / "tervalo");
  { std::ofstream(folder_.path() / "tervalo" / "imap-cache") << "not a folder"; }
  const auto page =
      store_and_page_summaries(update({summary("2"), summary("10"), summary("7")}, 2));
  // The page comes from the new summaries alone, ordered by UID as a number: 10, 7, 2, cut to 2.
  // Ordered as text, "7" would come before "2" and "10".
  EXPECT_EQ(uids_of(page), (std::vector<std::string>{"10", "7"}));
  EXPECT_EQ(load_mailbox_state(kAccount, kInbox), MailboxState{});
}

TEST_F(MessageCacheTest, AListingStoredInBatchesEndsWithTheStateAndPageOfAWholeOne) {
  // Earlier batches stored 1 to 3; the last one brings nothing, yet the state moves on.
  auto connection = std::make_shared<ListingConnection>(kAccount);
  // Earlier batches go through the shared connection. Flags set by store_flag_batch and by the
  // last update's flag_updates both appear on the final page.
  store_summary_batch(*connection, kInbox, {summary("1"), summary("3"), summary("2")});
  auto last = update({});
  last.stored_before = StoredBatches{3, {summary("3"), summary("2")}};
  last.connection = connection;
  store_flag_batch(*connection, kInbox, {{1, {"Seen"}}, {3, {"Seen", "Flagged"}}});
  last.flag_updates = {{2, {"Answered"}}};
  const auto page = store_and_page_summaries(last);
  EXPECT_EQ(uids_of(page), (std::vector<std::string>{"3", "2", "1"}));
  EXPECT_EQ(page[0].flags, (std::vector<std::string>{"Seen", "Flagged"}));
  EXPECT_EQ(page[1].flags, (std::vector<std::string>{"Answered"}));
  EXPECT_EQ(page[2].flags, (std::vector<std::string>{"Seen"}));
  // The highest UID becomes 3 from the earlier batches, although the last update brings no
  // summaries.
  EXPECT_EQ(load_mailbox_state(kAccount, kInbox), (MailboxState{7, 3, 0}));
}

TEST_F(MessageCacheTest, WithoutACacheTheNewestOfEveryBatchAreAnswered) {
  std::filesystem::create_directories(folder_.path() / "tervalo");
  { std::ofstream(folder_.path() / "tervalo" / "imap-cache") << "not a folder"; }
  auto last = update({summary("4"), summary("12")}, 3);
  // Without a cache, this batch's UIDs 4 and 12 and the earlier batch's 11, 9 and 8 are merged.
  // The newest three are 12, 11 and 9.
  last.stored_before = StoredBatches{11, {summary("11"), summary("9"), summary("8")}};
  EXPECT_EQ(uids_of(store_and_page_summaries(last)), (std::vector<std::string>{"12", "11", "9"}));
}

}  // namespace
}  // namespace tervalo

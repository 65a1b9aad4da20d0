// A folder's entry storage under many changes: replaced and removed entries leave waste that is
// compacted away, and the hash index keeps every remaining key findable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cache/entry_table.hpp"

namespace tervalo::engine::cache {
namespace {

// Every entry gets the same fixed folder, sender and empty JSON lists, and only the uid and body
// vary. The test can then check that untouched fields survive the churn.
EntryView entry_with(const std::string& uid, const std::string& body) {
  EntryView entry;
  entry[Text::uid] = uid;
  entry[Text::folder] = "INBOX";
  entry[Text::from] = "Sender <S@example.org>";
  entry[Text::toEmails] = "[]";
  entry[Text::ccEmails] = "[]";
  entry[Text::flags] = "[]";
  entry[Text::labels] = "[]";
  entry[Text::bodyText] = body;
  entry.set(Mark::hasBodyText, true);
  return entry;
}

// Reads the keys in the order for_each visits them, which the test expects to be the order the
// keys were first put.
std::vector<std::string> keys_in_order(const EntryTable& table) {
  std::vector<std::string> keys;
  table.for_each([&](const StoredEntry& entry) { keys.emplace_back(entry.key()); });
  return keys;
}

TEST(EntryTable, ReplacedAndRemovedEntriesAreCompactedAwayKeepingContentAndOrder) {
  EntryTable table;
  TextPool pool;
  // Each body carries about 3 KB. So 600 puts and 100 removals against 100 survivors leave far
  // more replaced bytes than live ones.
  const std::string padding(3000, 'x');
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 200; ++i) {
      const std::string uid = std::to_string(i);
      // Every uid is put once per round, so the last round, "Round 2", must be the content that
      // remains. "Grüße" puts multi-byte UTF-8 into the body.
      table.put(uid, entry_with(uid, "Round " + std::to_string(round) + " Grüße " + padding), pool);
    }
  }
  // remove answers true for each of the 100 even keys. A second removal of "0" finds nothing and
  // answers false.
  for (int i = 0; i < 200; i += 2) EXPECT_TRUE(table.remove(std::to_string(i)));
  EXPECT_FALSE(table.remove("0"));

  EXPECT_EQ(table.size(), 100u);
  std::vector<std::string> expected;
  for (int i = 1; i < 200; i += 2) expected.push_back(std::to_string(i));
  // The survivors 1, 3, …, 199 keep their first-put order even though each was replaced twice.
  EXPECT_EQ(keys_in_order(table), expected);
  for (int i = 0; i < 200; ++i) {
    const StoredEntry* found = table.find(std::to_string(i));
    ASSERT_EQ(found != nullptr, i % 2 == 1) << i;
    if (found == nullptr) continue;
    const EntryView view = found->view();
    EXPECT_EQ(view[Text::bodyText], "Round 2 Grüße " + padding);
    EXPECT_EQ(view[Text::from], "Sender <S@example.org>");
    // The search field holds the lowercased body, so "Round 2 Grüße" is expected as "round 2
    // grüße".
    EXPECT_EQ(found->search_field(StoredEntry::body_search_field), "round 2 grüße " + padding);
  }
}

// The table key is "uid" plus i, while the entry's uid text is i alone. A hit therefore proves the
// lookup went by key, and the text check proves it found the right entry.
TEST(EntryTable, RemovingKeysLeavesEveryOtherKeyFindable) {
  EntryTable table;
  TextPool pool;
  for (int i = 0; i < 3000; ++i)
    table.put("uid" + std::to_string(i), entry_with(std::to_string(i), ""), pool);
  // Removing every third key (0, 3, …, 2997) takes out 1000 of the 3000 keys, which leaves the
  // 2000 the final size check expects.
  for (int i = 0; i < 3000; i += 3) EXPECT_TRUE(table.remove("uid" + std::to_string(i)));
  for (int i = 0; i < 3000; ++i) {
    const StoredEntry* found = table.find("uid" + std::to_string(i));
    ASSERT_EQ(found != nullptr, i % 3 != 0) << i;
    if (found != nullptr) {
      EXPECT_EQ(found->text(Text::uid), std::to_string(i));
    }
  }
  EXPECT_EQ(table.size(), 2000u);
}

}  // namespace
}  // namespace tervalo::engine::cache

// The display name of a listed mailbox: its last level by the delimiter the server gives.
#include "bridge/imap_adapter/operations/mailbox_names.hpp"

#include <gtest/gtest.h>

namespace tervalo {
namespace {

// PrintTo prints only the path, so a failing case is named by its path.
struct DisplayNameCase {
  std::string path;
  std::optional<char> delimiter;
  std::string name;
  friend void PrintTo(const DisplayNameCase& c, std::ostream* out) { *out << c.path; }
};

class MailboxDisplayName : public ::testing::TestWithParam<DisplayNameCase> {};

TEST_P(MailboxDisplayName, IsTheLastLevelByTheServersDelimiter) {
  EXPECT_EQ(mailbox_display_name(GetParam().path, GetParam().delimiter), GetParam().name);
}

// The cases show the delimiter deciding everything. A '.' is no level under '/', and a '/' is no
// level under '.'. No delimiter keeps the whole path, and a trailing delimiter leaves an empty
// name.
INSTANTIATE_TEST_SUITE_P(
    Paths, MailboxDisplayName,
    ::testing::Values(DisplayNameCase{"Release v1.2", '/', "Release v1.2"},
                      DisplayNameCase{"Projects/Release v1.2", '/', "Release v1.2"},
                      DisplayNameCase{"INBOX.Drafts", '.', "Drafts"},
                      DisplayNameCase{"INBOX.a/b", '.', "a/b"},
                      DisplayNameCase{"Notes.2024", std::nullopt, "Notes.2024"},
                      DisplayNameCase{"Archive/", '/', ""}));

}  // namespace
}  // namespace tervalo

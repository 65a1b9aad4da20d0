// The IMAP mode's folder holds whole messages and the account settings: only their user may
// read them, whether the files are new or were left readable to all by an earlier version.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "bridge/imap_adapter/cache/message_cache.hpp"
#include "bridge/startup.hpp"
#include "runtime/runtime.hpp"
#include "store/account_store.hpp"
#include "store/cache_dir.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class OwnerOnlyCacheFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    setenv("XDG_DATA_HOME", data_.path().c_str(), 1);
    // The usual mask, under which a plain create gives every user read access.
    umask(022);
  }

  testing::TempDir data_;
};

TEST_F(OwnerOnlyCacheFiles, NewStoreAndCachesWithTheirJournalsAreTheUsersAlone) {
  ASSERT_TRUE(open_accounts_db().has_value());
  auto cache = open_cache_db("account-1");
  ASSERT_TRUE(cache.has_value());
  MessageSummary summary;
  summary.uid = "1";
  summary.mailbox = "INBOX";
  cache_insert_messages(*cache, "INBOX", {summary});  // the open WAL keeps -wal and -shm

  EXPECT_EQ(mode_of(cache_dir()), 0700u);
  EXPECT_EQ(mode_of(cache_dir().parent_path()), 0700u);
  for (const char* name : {"accounts.db", "account-1.db", "account-1.db-wal", "account-1.db-shm"}) {
    EXPECT_EQ(mode_of(cache_dir() / name), 0600u) << name;
  }
}

TEST_F(OwnerOnlyCacheFiles, FilesLeftReadableToAllAreNarrowedAtStart) {
  std::filesystem::create_directories(cache_dir());
  ASSERT_EQ(chmod(cache_dir().c_str(), 0755), 0);
  for (const char* name :
       {"accounts.db", "account-1.db", "account-1.db-wal", "account-1.db-shm", "debug.log"}) {
    std::ofstream(cache_dir() / name).flush();
    ASSERT_EQ(chmod((cache_dir() / name).c_str(), 0644), 0);
  }
  // A link in the folder is not followed: what it leads to is not the program's.
  const auto elsewhere = data_.path() / "elsewhere.txt";
  std::ofstream(elsewhere).flush();
  ASSERT_EQ(chmod(elsewhere.c_str(), 0644), 0);
  std::filesystem::create_symlink(elsewhere, cache_dir() / "link.db");

  Runtime runtime{1, 1};
  (void)make_bridge_state(runtime);

  EXPECT_EQ(mode_of(cache_dir()), 0700u);
  for (const char* name :
       {"accounts.db", "account-1.db", "account-1.db-wal", "account-1.db-shm", "debug.log"}) {
    EXPECT_EQ(mode_of(cache_dir() / name), 0600u) << name;
  }
  EXPECT_EQ(mode_of(elsewhere), 0644u);
}

}  // namespace
}  // namespace tervalo

#include "platform/app_log.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>
#include <vector>

#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

struct LineCase {
  long long millis;
  const char* category;
  const char* message;
  const char* expected;
};

class LogLineFormat : public ::testing::TestWithParam<LineCase> {};

TEST_P(LogLineFormat, WritesTimeCategoryAndMessageUnchanged) {
  const auto& c = GetParam();
  EXPECT_EQ(format_log_line(c.millis, c.category, c.message), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, LogLineFormat,
    ::testing::Values(LineCase{0, "SYSTEM", "tervalo-all Desktop starting",
                               "[00:00:00.000] [SYSTEM] tervalo-all Desktop starting\n"},
                      LineCase{((23 * 60 + 59) * 60 + 59) * 1000LL + 999, "BRIDGE", "x",
                               "[23:59:59.999] [BRIDGE] x\n"},
                      LineCase{3723004, "", "empty category", "[01:02:03.004] [] empty category\n"},
                      LineCase{1000, "[odd]", "two\nlines ] [",
                               "[00:00:01.000] [[odd]] two\nlines ] [\n"}));

// The log opens once per process, so each test below owns the process's log (ctest runs each
// test in a process of its own).
class AppLogFile : public ::testing::Test {
 protected:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", runtime_dir_.path().c_str(), 1); }

  std::filesystem::path private_folder() const { return runtime_dir_.path() / "tervalo"; }

  testing::TempDir runtime_dir_;
};

TEST_F(AppLogFile, FirstLineEmptiesTheOldFileAndConcurrentLinesStayWhole) {
  const auto path = private_folder() / "tervalo-all.log";
  ASSERT_EQ(log_file_path(), path);
  std::ofstream(path) << "line of an earlier run\n";

  write_log_line("SYSTEM", "tervalo-all Desktop starting");
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 200; ++i)
        write_log_line("T" + std::to_string(t), std::string(300, 'a' + t));
    });
  }
  for (auto& w : writers) w.join();

  std::istringstream lines(testing::read_file(path));
  std::string line;
  std::getline(lines, line);
  EXPECT_TRUE(std::regex_match(
      line,
      std::regex(R"(^\[\d{2}:\d{2}:\d{2}\.\d{3}\] \[SYSTEM\] tervalo-all Desktop starting$)")));
  int count = 0;
  const std::regex whole(R"(^\[\d{2}:\d{2}:\d{2}\.\d{3}\] \[T(\d)\] ([a-h]{300})$)");
  while (std::getline(lines, line)) {
    std::smatch m;
    ASSERT_TRUE(std::regex_match(line, m, whole)) << line.substr(0, 80);
    EXPECT_EQ(m[2].str(), std::string(300, 'a' + std::stoi(m[1].str())));
    ++count;
  }
  EXPECT_EQ(count, 8 * 200);
}

// Without a runtime folder the log goes to a folder of this user's own inside the shared
// temporary folder: whatever another user left at the log's name there receives nothing.
TEST(AppLogWithoutRuntimeFolder, StaysOutOfTheSharedTemporaryFolder) {
  testing::TempDir temp;
  setenv("TMPDIR", temp.path().c_str(), 1);
  unsetenv("XDG_RUNTIME_DIR");
  const auto planted = temp.path() / "tervalo-all.log";
  std::ofstream(planted) << "another user's file\n";
  ASSERT_EQ(chmod(planted.c_str(), 0666), 0);  // writable by anyone
  // Owned by someone else where the test may hand files over (it runs as root in CI).
  (void)!chown(planted.c_str(), 4242, 4242);

  write_log_line("SYSTEM", "tervalo-all Desktop starting");

  const auto folder = temp.path() / ("tervalo-" + std::to_string(geteuid()));
  EXPECT_EQ(log_file_path(), folder / "tervalo-all.log");
  EXPECT_EQ(testing::read_file(planted), "another user's file\n");
  EXPECT_EQ(std::filesystem::status(folder).permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_all);
  EXPECT_EQ(std::filesystem::status(folder / "tervalo-all.log").permissions() &
                std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_NE(testing::read_file(folder / "tervalo-all.log")
                .find("] [SYSTEM] tervalo-all Desktop starting\n"),
            std::string::npos);
}

// Something left at the log's name, a link to another file or a second name of one, is
// replaced by a new file of this run's own; the file it led to keeps its content.
enum class LeftAtTheLogsName { symbolic_link, hard_link };

class AppLogOverLeftovers : public AppLogFile,
                            public ::testing::WithParamInterface<LeftAtTheLogsName> {};

TEST_P(AppLogOverLeftovers, NeverWritesThroughThem) {
  ASSERT_TRUE(log_file_path().has_value());  // makes the private folder
  const auto victim = runtime_dir_.path() / "victim.txt";
  std::ofstream(victim) << "precious\n";
  const auto path = private_folder() / "tervalo-all.log";
  if (GetParam() == LeftAtTheLogsName::symbolic_link) {
    std::filesystem::create_symlink(victim, path);
  } else {
    std::filesystem::create_hard_link(victim, path);
  }

  write_log_line("SYSTEM", "tervalo-all Desktop starting");

  EXPECT_EQ(testing::read_file(victim), "precious\n");
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(std::filesystem::hard_link_count(path), 1u);
  EXPECT_NE(testing::read_file(path).find("] [SYSTEM] tervalo-all Desktop starting\n"),
            std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Leftovers, AppLogOverLeftovers,
                         ::testing::Values(LeftAtTheLogsName::symbolic_link,
                                           LeftAtTheLogsName::hard_link));

TEST(AppLogDeathTest, UnopenableLogEndsTheProcessWithStatus101) {
  testing::TempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  // A folder cannot be removed or opened as the log.
  std::filesystem::create_directories(dir.path() / "tervalo" / "tervalo-all.log");
  EXPECT_EXIT(write_log_line("SYSTEM", "x"), ::testing::ExitedWithCode(101),
              "Failed to open log file");
}

TEST(AppLogDeathTest, AForeignPrivateFolderEndsTheProcessWithStatus101) {
  testing::TempDir dir;
  setenv("XDG_RUNTIME_DIR", dir.path().c_str(), 1);
  std::filesystem::create_symlink(dir.path(), dir.path() / "tervalo");
  EXPECT_EXIT(write_log_line("SYSTEM", "x"), ::testing::ExitedWithCode(101),
              "Failed to open log file");
}

}  // namespace
}  // namespace tervalo

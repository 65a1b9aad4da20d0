#include "main/app_log.hpp"

#include <gtest/gtest.h>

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
    ::testing::Values(
        LineCase{0, "SYSTEM", "tervalo-all Desktop starting",
                 "[00:00:00.000] [SYSTEM] tervalo-all Desktop starting\n"},
        LineCase{((23 * 60 + 59) * 60 + 59) * 1000LL + 999, "BRIDGE", "x",
                 "[23:59:59.999] [BRIDGE] x\n"},
        LineCase{3723004, "", "empty category", "[01:02:03.004] [] empty category\n"},
        LineCase{1000, "[odd]", "two\nlines ] [", "[00:00:01.000] [[odd]] two\nlines ] [\n"}));

// The log opens once per process, so this test owns the process's log (ctest runs each test
// in a process of its own).
TEST(AppLog, FirstLineEmptiesTheOldFileAndConcurrentLinesStayWhole) {
  testing::TempDir dir;
  setenv("TMPDIR", dir.path().c_str(), 1);
  const auto path = dir.path() / "tervalo-all.log";
  ASSERT_EQ(log_file_path(), path.string());
  std::ofstream(path) << "line of an earlier run\n";

  write_log_line("SYSTEM", "tervalo-all Desktop starting");
  std::vector<std::thread> writers;
  for (int t = 0; t < 8; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < 200; ++i) write_log_line("T" + std::to_string(t), std::string(300, 'a' + t));
    });
  }
  for (auto& w : writers) w.join();

  std::istringstream lines(testing::read_file(path));
  std::string line;
  std::getline(lines, line);
  EXPECT_TRUE(std::regex_match(
      line, std::regex(R"(^\[\d{2}:\d{2}:\d{2}\.\d{3}\] \[SYSTEM\] tervalo-all Desktop starting$)")));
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

TEST(AppLogDeathTest, UnopenableLogEndsTheProcessWithStatus101) {
  testing::TempDir dir;
  setenv("TMPDIR", dir.path().c_str(), 1);
  std::filesystem::create_directory(dir.path() / "tervalo-all.log");  // a folder cannot be opened as the log
  EXPECT_EXIT(write_log_line("SYSTEM", "x"), ::testing::ExitedWithCode(101), "Failed to open log file");
}

}  // namespace
}  // namespace tervalo

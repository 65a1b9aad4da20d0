/*
 * Tests the cache file commands through invoke_command with JSON argument text, as the page sends
 * them. XDG_DATA_HOME points at a fresh temporary folder, so every path lands under it. A
 * parameterized suite checks sanitize_user_name scalar by scalar. The fixture tests cover the
 * created folder and its mode, round trips, UTF-8 handling, system error texts, repeated deletes,
 * a write stopped by the file size limit, and the refusal of paths outside the Cache folder.
 */
#include "commands/cache/cache_file_commands.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "commands/cache/cache_file_location.hpp"
#include "json/json_write.hpp"
#include "tests/command_invocation.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

namespace fs = std::filesystem;
using testing::invoke_command;

struct SanitizeCase {
  std::string user_name;
  std::string file_name_part;
};

void PrintTo(const SanitizeCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.user_name);
}

class SanitizeUserName : public ::testing::TestWithParam<SanitizeCase> {};

TEST_P(SanitizeUserName, KeepsLettersDigitsAndMailCharacters) {
  EXPECT_EQ(sanitize_user_name(GetParam().user_name), GetParam().file_name_part);
}

// Slash and space become _, mail characters stay, and an empty name stays empty. The check is per
// Unicode scalar: the Devanagari virama U+094D is replaced while the vowel signs around it are
// kept, and a skin-toned emoji yields two underscores.
INSTANTIATE_TEST_SUITE_P(
    Names, SanitizeUserName,
    ::testing::Values(SanitizeCase{"a b/c@d.e", "a_b_c@d.e"},
                      SanitizeCase{"user-1.x@example.org", "user-1.x@example.org"},
                      SanitizeCase{"_", "_"}, SanitizeCase{"\\/:", "___"}, SanitizeCase{"", ""},
                      SanitizeCase{"J\u00FCrgen", "J\u00FCrgen"},
                      SanitizeCase{"\u0394\u03B7\u03BC\u03AE\u03C4\u03C1\u03B7\u03C2",
                                   "\u0394\u03B7\u03BC\u03AE\u03C4\u03C1\u03B7\u03C2"},
                      // Vowel signs are letters too (Alphabetic), though not of category L.
                      SanitizeCase{"\u0939\u093F\u0928\u094D\u0926\u0940",
                                   "\u0939\u093F\u0928_\u0926\u0940"},
                      SanitizeCase{"\u00BD\u2167", "\u00BD\u2167"},  // No and Nl digits
                      SanitizeCase{"\U0001F44D\U0001F3FD", "__"}));  // one emoji, two scalars

class CacheFileCommandsTest : public ::testing::Test {
 protected:
  // Sets the variable for each test, so the commands' data folder, and with it cache(), is the
  // test's own temporary folder.
  void SetUp() override { setenv("XDG_DATA_HOME", data_home_.path().c_str(), 1); }

  fs::path cache() const { return data_home_.path() / "tervalo" / "Cache"; }

  // Serializes the arguments to JSON text and dispatches by command name, so argument extraction
  // is exercised too.
  static CommandResult run(std::string_view command, const json::Object& args) {
    return invoke_command(command, json::write(json::Value(args)));
  }
  static CommandResult write(const fs::path& path, std::string_view content) {
    return run("write_cache_file", {{"filePath", path.string()}, {"content", content}});
  }
  static CommandResult read(const fs::path& path) {
    return run("read_cache_file", {{"filePath", path.string()}});
  }

  testing::TempDir data_home_;
};

TEST_F(CacheFileCommandsTest, PathIsNamedAfterTheUserInsideACreatedCacheFolder) {
  const CommandResult result = run("get_cache_file_path", {{"username", "a b/c@d.e"}});
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(**result, json::Value((cache() / "a_b_c@d.e_cache.json").string()));
  EXPECT_TRUE(fs::is_directory(cache()));
  EXPECT_FALSE(fs::exists(cache() / "a_b_c@d.e_cache.json"));
  struct stat info {};
  ASSERT_EQ(stat(cache().c_str(), &info), 0);
  // Compares mode bits only, without the file type: the folder must be 0700.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(CacheFileCommandsTest, WrittenTextReadsBackAndAShorterWriteLeavesNoTrace) {
  const fs::path file = cache() / "u_cache.json";
  EXPECT_EQ(read(file), json::Value(""));  // not there yet, folder missing too
  ASSERT_EQ(write(file, "{\"long\":\"content \u20AC\"}"), json::Value(true));
  EXPECT_EQ(read(file), json::Value("{\"long\":\"content \u20AC\"}"));
  // A shorter write follows a longer one, and the disk must then hold exactly the two new bytes,
  // with no tail of the old content.
  ASSERT_EQ(write(file, "{}"), json::Value(true));
  EXPECT_EQ(read(file), json::Value("{}"));
  EXPECT_EQ(testing::read_file(file), "{}");
}

TEST_F(CacheFileCommandsTest, ReadKeepsAByteOrderMarkAndRefusesInvalidUtf8) {
  fs::create_directories(cache());
  // A UTF-8 byte order mark is valid UTF-8 and comes back unchanged.
  std::ofstream(cache() / "bom_cache.json") << "\xEF\xBB\xBF{}";
  EXPECT_EQ(read(cache() / "bom_cache.json"), json::Value("\xEF\xBB\xBF{}"));
  // A two-byte lead byte followed by a closing brace, so the sequence is cut short.
  std::ofstream(cache() / "bad_cache.json") << "{\xC3}";
  const CommandResult bad = read(cache() / "bad_cache.json");
  ASSERT_FALSE(bad.has_value());
  EXPECT_EQ(bad.error(), "stream did not contain valid UTF-8");
  std::ofstream(cache() / "empty_cache.json") << "";
  EXPECT_EQ(read(cache() / "empty_cache.json"), json::Value(""));
}

TEST_F(CacheFileCommandsTest, ReadingAFolderAnswersTheSystemError) {
  fs::create_directories(cache() / "folder_cache.json");
  const CommandResult result = read(cache() / "folder_cache.json");
  ASSERT_FALSE(result.has_value());
  // The error text is the system message followed by the errno value in parentheses.
  EXPECT_EQ(result.error(), "Is a directory (os error 21)");
}

TEST_F(CacheFileCommandsTest, DeletingTwiceAnswersTrueBothTimes) {
  const fs::path file = cache() / "gone_cache.json";
  ASSERT_TRUE(write(file, "x").has_value());
  EXPECT_EQ(run("delete_cache_file", {{"filePath", file.string()}}), json::Value(true));
  EXPECT_FALSE(fs::exists(file));
  EXPECT_EQ(run("delete_cache_file", {{"filePath", file.string()}}), json::Value(true));
}

// Writing to a temporary name and renaming keeps the old cache whole when a write fails
// halfway (here: the file size limit stops it, which works even for root).
TEST_F(CacheFileCommandsTest, FailedWriteLeavesTheExistingFileWhole) {
  const fs::path file = cache() / "keep_cache.json";
  ASSERT_TRUE(write(file, "old content").has_value());
  rlimit previous{};
  getrlimit(RLIMIT_FSIZE, &previous);
  // With SIGXFSZ ignored, going past the limit makes the write fail with EFBIG instead of ending
  // the process.
  signal(SIGXFSZ, SIG_IGN);
  rlimit small = previous;
  // The 16-byte soft limit is below the 4096 bytes written next, while the existing 11-byte file
  // already fits.
  small.rlim_cur = 16;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const CommandResult result = write(file, std::string(4096, 'n'));
  // The limit is restored before any assertion, so a failing check does not leave later writes
  // limited.
  setrlimit(RLIMIT_FSIZE, &previous);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "File too large (os error 27)");
  EXPECT_EQ(testing::read_file(file), "old content");
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(cache())) ++entries;
  EXPECT_EQ(entries, 1u);  // no temporary file left behind
}

class CacheFilePathCheck : public CacheFileCommandsTest,
                           public ::testing::WithParamInterface<std::string> {};

TEST_P(CacheFilePathCheck, RefusesPathsOutsideTheCacheFolderAndTouchesNothing) {
  // The parameter CACHE stands for the Cache folder itself; every other value is relative to the
  // data folder.
  const std::string path =
      GetParam() == "CACHE" ? cache().string() : (data_home_.path() / GetParam()).string();
  fs::create_directories(data_home_.path() / "tervalo" / "other");
  std::ofstream(data_home_.path() / "tervalo" / "victim.json") << "keep";
  for (const char* command : {"read_cache_file", "delete_cache_file"}) {
    const CommandResult result = run(command, {{"filePath", path}});
    ASSERT_FALSE(result.has_value()) << command;
    EXPECT_TRUE(result.error().starts_with("not a cache file: ")) << result.error();
  }
  EXPECT_FALSE(write(fs::path(path), "overwritten").has_value());
  EXPECT_EQ(testing::read_file(data_home_.path() / "tervalo" / "victim.json"), "keep");
  EXPECT_FALSE(fs::exists(cache()));
}

// The cases are a file outside Cache, a .. escape out of it, a well-formed name in another folder,
// a file in a subfolder, and three spellings of the folder itself.
INSTANTIATE_TEST_SUITE_P(Paths, CacheFilePathCheck,
                         ::testing::Values("tervalo/victim.json", "tervalo/Cache/../victim.json",
                                           "tervalo/other/x_cache.json", "tervalo/Cache/sub/x.json",
                                           "tervalo/Cache/.", "tervalo/Cache/", "CACHE"));

TEST_F(CacheFileCommandsTest, RelativePathsCountFromTheCurrentFolder) {
  const fs::path previous = fs::current_path();
  fs::current_path(data_home_.path());
  // A relative path with a . step, resolved against the current folder set just before.
  const CommandResult result = write("tervalo/Cache/./rel_cache.json", "r");
  // The current folder is put back before asserting, so a failure does not change it for the other
  // tests.
  fs::current_path(previous);
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(testing::read_file(cache() / "rel_cache.json"), "r");
}

}  // namespace
}  // namespace tervalo

/*
 * Runs the view-file and address commands through the command dispatch, with a shared recording
 * desktop and a temporary runtime folder. The tests cover file and folder modes, replacement of
 * same-named files, reduction of names to their final component, refused names, strict Base64 and
 * the choice and lookup of programs. They also cover refusing to open scripts and binaries with
 * the default program, the fallback folder under TMPDIR with its ownership checks, and the allowed
 * and refused address schemes.
 */
#include "commands/files/view_file_commands.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "json/json_write.hpp"
#include "peers/desktop/recording_desktop.hpp"
#include "tests/command_invocation.hpp"
#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

namespace fs = std::filesystem;
using testing::invoke_command;
using testing::RecordingDesktop;

constexpr std::string_view kDefaultHandler = "default-handler";

unsigned mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(stat(path.c_str(), &info), 0) << path;
  // Keeps the permission, setuid, setgid and sticky bits and drops the file-type bits, so modes
  // compare as plain 0600 or 0700.
  return info.st_mode & 07777;
}

class ViewFileCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    desktop_.reset();
    // A fresh XDG_RUNTIME_DIR per test keeps saved files apart between tests.
    setenv("XDG_RUNTIME_DIR", runtime_dir_.path().c_str(), 1);
  }

  fs::path view_files() const { return runtime_dir_.path() / "tervalo" / "ViewFiles"; }

  static CommandResult save(const json::Object& args) {
    return invoke_command("save_to_temp_and_open", json::write(json::Value(args)));
  }
  static CommandResult save(std::string_view name, std::string_view base64,
                            json::Value program = nullptr) {
    return save(
        {{"base64Data", base64}, {"filename", name}, {"mimeType", ""}, {"program", program}});
  }

  const RecordingDesktop& desktop_ = RecordingDesktop::instance();
  testing::ProgramsFolderAsPath programs_on_path_{desktop_};
  testing::TempDir runtime_dir_;
};

TEST_F(ViewFileCommandsTest, SavesPrivatelyAndOpensWithTheDefaultProgram) {
  const CommandResult result = save("report.txt", "aGVsbG8=");
  ASSERT_TRUE(result.has_value()) << result.error();
  const fs::path saved = view_files() / "report.txt";
  EXPECT_EQ(**result, json::Value(saved.string()));
  EXPECT_EQ(testing::read_file(saved), "hello");
  // The saved file is readable by its owner only, and both folders above it are owner-only too.
  EXPECT_EQ(mode_of(saved), 0600u);
  EXPECT_EQ(mode_of(view_files()), 0700u);
  EXPECT_EQ(mode_of(runtime_dir_.path() / "tervalo"), 0700u);
  EXPECT_EQ(desktop_.wait_for_start(kDefaultHandler), std::vector<std::string>{saved.string()});
}

TEST_F(ViewFileCommandsTest, AbsentProgramAndSystemBothMeanTheDefaultProgram) {
  // With no program key at all and an empty base64Data, an empty file is saved and opened with the
  // default program.
  ASSERT_TRUE(save({{"base64Data", ""}, {"filename", "empty.txt"}, {"mimeType", "x/y"}}));
  EXPECT_TRUE(desktop_.wait_for_start(kDefaultHandler).has_value());
  desktop_.reset();
  // "system" means the default program as well.
  ASSERT_TRUE(save("empty.txt", "", "system"));
  EXPECT_TRUE(desktop_.wait_for_start(kDefaultHandler).has_value());
  EXPECT_EQ(testing::read_file(view_files() / "empty.txt"), "");
}

TEST_F(ViewFileCommandsTest, SavingTheSameNameAgainKeepsOnlyTheSecondContent) {
  // The shorter second content leaves nothing of the first behind, and both answers name the same
  // path.
  const auto first = save("same.txt", "Zmlyc3QgYW5kIGxvbmdlcg==");  // "first and longer"
  const auto second = save("same.txt", "c2Vjb25k");                 // "second"
  ASSERT_TRUE(first && second);
  EXPECT_EQ(**first, **second);
  EXPECT_EQ(testing::read_file(view_files() / "same.txt"), "second");
}

struct NameCase {
  std::string given;
  std::string saved;
};

// Prints only the given name, so failure output shows which parameter failed.
void PrintTo(const NameCase& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.given);
}

class ViewFileName : public ViewFileCommandsTest, public ::testing::WithParamInterface<NameCase> {};

TEST_P(ViewFileName, OnlyTheFinalComponentIsUsed) {
  const CommandResult result = save(GetParam().given, "eA==");
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(**result, json::Value((view_files() / GetParam().saved).string()));
  EXPECT_EQ(testing::read_file(view_files() / GetParam().saved), "x");
}

// Both slash kinds separate names, and a drive prefix like C: is dropped. A leading dash is kept,
// since the program gets the full path, which starts with the folder.
INSTANTIATE_TEST_SUITE_P(Names, ViewFileName,
                         ::testing::Values(NameCase{"../../evil.txt", "evil.txt"},
                                           NameCase{"/etc/passwd.txt", "passwd.txt"},
                                           NameCase{"C:\\Users\\me\\report.txt", "report.txt"},
                                           NameCase{"C:report.txt", "report.txt"},
                                           NameCase{"a/b\\c.txt", "c.txt"},
                                           NameCase{"-rf.txt", "-rf.txt"}));

class RefusedViewFileName : public ViewFileCommandsTest,
                            public ::testing::WithParamInterface<std::string> {};

TEST_P(RefusedViewFileName, WritesNothing) {
  const CommandResult result = save(GetParam(), "eA==");
  ASSERT_FALSE(result.has_value());
  // fs::is_empty requires the folder to exist, so the folder is created before the name is
  // refused.
  EXPECT_TRUE(fs::is_empty(view_files()));
  EXPECT_TRUE(desktop_.never_started(kDefaultHandler));
}

// The refused names: an empty name, a dot name, names that end in a separator or in .., and a name
// containing a zero byte.
INSTANTIATE_TEST_SUITE_P(Names, RefusedViewFileName,
                         ::testing::Values("", ".", "..", "folder/", "folder\\", "a/..",
                                           std::string("a\0b", 3)));

struct Base64Fault {
  std::string data;
  std::string error;
};

void PrintTo(const Base64Fault& c, std::ostream* out) {
  *out << ::testing::PrintToString(c.data);
}

class ViewFileBase64 : public ViewFileCommandsTest,
                       public ::testing::WithParamInterface<Base64Fault> {};

TEST_P(ViewFileBase64, StrictDecodingRefusesAndWritesNothing) {
  const CommandResult result = save("data.bin", GetParam().data);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), GetParam().error);
  EXPECT_FALSE(fs::exists(view_files() / "data.bin"));
}

// Decoding is strict: each of these texts, a line break included, is refused with the decoder's
// own error text, and nothing is written.
INSTANTIATE_TEST_SUITE_P(Texts, ViewFileBase64,
                         ::testing::Values(Base64Fault{"QR==", "Invalid last symbol 82, offset 1."},
                                           Base64Fault{"QQ", "Invalid padding"},
                                           Base64Fault{"QUJD\nQQ==",
                                                       "Invalid symbol 10, offset 4."}));

TEST_F(ViewFileCommandsTest, NamedProgramGetsThePathAsItsOneArgument) {
  // make_program answers the program's path, and the second save names the program by that path
  // instead of by name.
  const fs::path viewer = desktop_.make_program("viewer");
  ASSERT_TRUE(save("a.pdf", "eA==", "viewer"));
  EXPECT_EQ(desktop_.wait_for_start("viewer"),
            std::vector<std::string>{(view_files() / "a.pdf").string()});
  desktop_.reset();
  desktop_.make_program("viewer");
  ASSERT_TRUE(save("b.pdf", "eA==", viewer.string()));
  EXPECT_EQ(desktop_.wait_for_start("viewer"),
            std::vector<std::string>{(view_files() / "b.pdf").string()});
}

TEST_F(ViewFileCommandsTest, WindowsBrowserNamesFindAnInstalledBrowser) {
  // Windows browser names are looked up as installed browsers. With none installed the lookup
  // fails; chromium answers for msedge and firefox-esr for firefox.
  const auto missing = save("page.html", "eA==", "msedge");
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error(), "program not found");

  desktop_.make_program("chromium");
  ASSERT_TRUE(save("page.html", "eA==", "msedge"));
  EXPECT_TRUE(desktop_.wait_for_start("chromium").has_value());
  desktop_.reset();
  desktop_.make_program("firefox-esr");
  ASSERT_TRUE(save("page.html", "eA==", "firefox"));
  EXPECT_TRUE(desktop_.wait_for_start("firefox-esr").has_value());
}

TEST_F(ViewFileCommandsTest, ProgramThatCannotStartIsAnErrorButTheFileStaysSaved) {
  // Each failure happens after the write, so kept.txt stays saved. "System" differs from "system"
  // by case and is looked up as a program name.
  const auto empty = save("kept.txt", "eA==", "");
  ASSERT_FALSE(empty.has_value());
  EXPECT_EQ(empty.error(), "program path has no file name");
  EXPECT_TRUE(fs::exists(view_files() / "kept.txt"));

  const auto capital = save("kept.txt", "eA==", "System");
  ASSERT_FALSE(capital.has_value());
  EXPECT_EQ(capital.error(), "program not found");

  const auto no_file = save("kept.txt", "eA==", "/no/such/viewer");
  ASSERT_FALSE(no_file.has_value());
  EXPECT_EQ(no_file.error(), "No such file or directory (os error 2)");
}

class ProgramFileForTheDefaultOpener : public ViewFileCommandsTest,
                                       public ::testing::WithParamInterface<NameCase> {};

// The default program of a script or binary would run it: the file is saved but not opened.
TEST_P(ProgramFileForTheDefaultOpener, IsRefused) {
  // Here the saved field holds the Base64 content, not a file name.
  const CommandResult result = save(GetParam().given, GetParam().saved);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(result.error().starts_with("open failed: ")) << result.error();
  EXPECT_TRUE(desktop_.never_started(kDefaultHandler));
}

// Both the extension and the content count: a .txt file whose bytes are a program is refused too.
INSTANTIATE_TEST_SUITE_P(Files, ProgramFileForTheDefaultOpener,
                         ::testing::Values(NameCase{"setup.sh", "ZWNobw=="},
                                           NameCase{"app.desktop", "eA=="},
                                           NameCase{"Setup.EXE", "eA=="},
                                           NameCase{"notes.txt", "f0VMRgIBAQ=="},  // an ELF header
                                           NameCase{"notes2.txt", "IyEvYmluL3No"}));  // "#!/bin/sh"

TEST_F(ViewFileCommandsTest, ChosenProgramMayOpenAScript) {
  desktop_.make_program("editor");
  ASSERT_TRUE(save("setup.sh", "ZWNobw==", "editor"));
  EXPECT_TRUE(desktop_.wait_for_start("editor").has_value());
  // Opening with a chosen program leaves the script at 0600; it is not made executable.
  EXPECT_EQ(mode_of(view_files() / "setup.sh"), 0600u);
}

class SharedTempFolder : public ViewFileCommandsTest {
 protected:
  void SetUp() override {
    ViewFileCommandsTest::SetUp();
    // Without XDG_RUNTIME_DIR the command falls back to TMPDIR, here a fresh folder.
    unsetenv("XDG_RUNTIME_DIR");
    setenv("TMPDIR", temp_.path().c_str(), 1);
  }
  // Only TMPDIR needs undoing, because the base SetUp sets XDG_RUNTIME_DIR anew for every test.
  void TearDown() override { unsetenv("TMPDIR"); }

  // The folder name carries the effective user id, so users who share one temporary folder get
  // separate folders.
  fs::path own_folder() const { return temp_.path() / ("tervalo-" + std::to_string(geteuid())); }

  testing::TempDir temp_;
};

TEST_F(SharedTempFolder, WithoutARuntimeFolderAPrivateFolderOfTheUserIsUsed) {
  const CommandResult result = save("x.txt", "eA==");
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(**result, json::Value((own_folder() / "ViewFiles" / "x.txt").string()));
  EXPECT_EQ(mode_of(own_folder()), 0700u);
}

TEST_F(SharedTempFolder, AFolderPreparedByAnotherUserOrALinkIsRefused) {
  fs::create_directory(own_folder());
  // Gives the folder to another uid, which needs the right to chown. The command must then refuse
  // it and create nothing inside.
  ASSERT_EQ(chown(own_folder().c_str(), geteuid() + 4242, getegid()), 0);
  EXPECT_FALSE(save("x.txt", "eA==").has_value());
  EXPECT_FALSE(fs::exists(own_folder() / "ViewFiles"));

  fs::remove(own_folder());
  fs::create_directory(temp_.path() / "elsewhere");
  // A symbolic link in place of the folder is refused too, and its target stays empty.
  fs::create_directory_symlink(temp_.path() / "elsewhere", own_folder());
  EXPECT_FALSE(save("x.txt", "eA==").has_value());
  EXPECT_TRUE(fs::is_empty(temp_.path() / "elsewhere"));
}

TEST_F(SharedTempFolder, OwnFolderOpenToOthersIsClosed) {
  fs::create_directory(own_folder());
  // A folder the user owns but left open to all is narrowed back to 0700 and then used.
  chmod(own_folder().c_str(), 0777);
  ASSERT_TRUE(save("x.txt", "eA==").has_value());
  EXPECT_EQ(mode_of(own_folder()), 0700u);
}

class OpenUrlAllowed : public ViewFileCommandsTest,
                       public ::testing::WithParamInterface<std::string> {};

TEST_P(OpenUrlAllowed, HandsTheAddressToTheDefaultProgram) {
  const CommandResult result =
      invoke_command("open_url", json::write(json::Value(json::Object{{"url", GetParam()}})));
  ASSERT_TRUE(result.has_value()) << result.error();
  EXPECT_EQ(**result, json::Value("opened"));
  EXPECT_EQ(desktop_.wait_for_start(kDefaultHandler), std::vector<std::string>{GetParam()});
}

// Scheme matching ignores case, and mailto and tel need no host check.
INSTANTIATE_TEST_SUITE_P(Addresses, OpenUrlAllowed,
                         ::testing::Values("https://example.org/a?b=1", "http://example.org/",
                                           "HTTPS://EXAMPLE.ORG/", "mailto:someone@example.org",
                                           "tel:+4930123456"));

class OpenUrlRefused : public ViewFileCommandsTest,
                       public ::testing::WithParamInterface<std::string> {};

// Links in shown messages reach open_url: they must not open local files or start programs.
TEST_P(OpenUrlRefused, OpensNothing) {
  const CommandResult result =
      invoke_command("open_url", json::write(json::Value(json::Object{{"url", GetParam()}})));
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "open failed: only http, https, mailto and tel addresses are opened");
  EXPECT_TRUE(desktop_.never_started(kDefaultHandler));
}

// Refused: a file address and a bare path, other schemes, an https address with no host, a leading
// space, empty text and a scheme name without its colon.
INSTANTIATE_TEST_SUITE_P(Addresses, OpenUrlRefused,
                         ::testing::Values("file:///etc/passwd", "/etc/passwd",
                                           "javascript:alert(1)", "ftp://example.org/",
                                           "smb://host/share", "https://", " https://example.org/",
                                           "", "mailto"));

}  // namespace
}  // namespace tervalo

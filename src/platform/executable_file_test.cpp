/*
 * Checks is_program_file over a table of file names and contents. Each case writes its bytes into
 * a fresh temporary folder and compares the answer with the expected flag. The cases cover
 * content-type subtypes, the extension list, the leading-bytes list and data types that must stay
 * out.
 */
#include "platform/executable_file.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/temp_dir.hpp"

namespace tervalo {
namespace {

struct FileCase {
  const char* name;
  std::string content;
  bool program;
};

// gtest uses this to name a failing case by its file name instead of by its raw bytes.
void PrintTo(const FileCase& c, std::ostream* out) {
  *out << c.name;
}

class ProgramFile : public ::testing::TestWithParam<FileCase> {};

// Decided by what the file is, as the desktop would see it, not by a fixed list of names.
TEST_P(ProgramFile, IsRecognisedByItsContentType) {
  testing::TempDir dir;
  const auto file = dir.path() / GetParam().name;
  std::ofstream(file, std::ios::binary) << GetParam().content;
  EXPECT_EQ(is_program_file(file), GetParam().program);
}

// The first notes.txt is a program only through its leading "\x7F" "ELF" bytes. Setup.EXE passes
// because the extension is lowercased. data.json stays out because JSON is excluded.
INSTANTIATE_TEST_SUITE_P(
    Files, ProgramFile,
    ::testing::Values(
        FileCase{"link.kdelnk", "[KDE Desktop Entry]\nType=Application\nExec=xterm\n", true},
        FileCase{"start.jnlp",
                 "<?xml version=\"1.0\"?>\n<jnlp spec=\"1.0+\" codebase=\"http://x.test/\">"
                 "<application-desc main-class=\"Main\"/></jnlp>\n",
                 true},
        FileCase{"Main.class", std::string("\xCA\xFE\xBA\xBE\x00\x00\x00\x34", 8), true},
        FileCase{"tool.pl", "use strict;\nprint \"x\";\n", true},
        FileCase{"job.py", "import os\nprint(os.getcwd())\n", true},
        FileCase{"Setup.EXE", "x", true},
        FileCase{"notes.txt",
                 std::string("\x7F"
                             "ELF\x02\x01\x01",
                             7),
                 true},
        FileCase{"notes.txt", "Meeting at ten.\n", false},
        FileCase{"data.json", "{\"a\": [1, 2]}\n", false},
        FileCase{"page.html", "<!DOCTYPE html><html><body>Hi</body></html>\n", false},
        FileCase{"report.pdf", "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n", false},
        FileCase{"photo.png", std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), false},
        FileCase{"table.csv", "a,b\n1,2\n", false}));

}  // namespace
}  // namespace tervalo

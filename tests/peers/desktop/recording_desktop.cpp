/*
 * Builds a throwaway desktop for the whole process in a fresh temp folder: a folder of recording
 * shell scripts, a folder of their records, and XDG data and config folders whose single .desktop
 * entry and mimeapps.list make one recording script the default for six types. The constructor
 * then points the XDG, D-Bus and GIO variables at those folders. Each script writes its arguments,
 * one per line, to a file of its own name under records_. wait_for_start and never_started poll
 * that file, and reset empties the programs and records folders between tests.
 */
#include "peers/desktop/recording_desktop.hpp"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace tervalo::testing {
namespace {

// Truncates any earlier content; the single stream check after writing catches both a failed open
// and a failed write.
void write_text(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// Returns nullopt only when the file cannot be opened, so a missing record means "not started"; an
// empty file gives an empty vector. Each line is one argument, matching the script's printf of one
// argument per line.
std::optional<std::vector<std::string>> read_record(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<std::string> arguments;
  std::string line;
  while (std::getline(in, line)) arguments.push_back(line);
  return arguments;
}

}  // namespace

RecordingDesktop& RecordingDesktop::instance() {
  static RecordingDesktop desktop;
  return desktop;
}

RecordingDesktop::RecordingDesktop() {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "tervalo-desktop-XXXXXX").string();
  // mkdtemp replaces the trailing X's in place, so pattern then names the created folder.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
  programs_ = root_ / "bin";
  records_ = root_ / "records";
  const auto data = root_ / "data";
  const auto config = root_ / "config";
  // The data folder itself comes into being through data / "applications".
  for (const auto& folder : {programs_, records_, data / "applications", config}) {
    std::filesystem::create_directories(folder);
  }

  // The default program lives outside PATH so reset() leaves it in place.
  const auto handler = program_in(root_, "default-handler");
  // Exec passes the one URL or file as %u, so the default handler's record holds that single
  // argument.
  write_text(data / "applications" / "tervalo-test-handler.desktop",
             "[Desktop Entry]\nType=Application\nName=Test handler\nExec=" + handler.string() +
                 " %u\nMimeType=text/plain;application/octet-stream;x-scheme-handler/http;"
                 "x-scheme-handler/https;x-scheme-handler/mailto;x-scheme-handler/tel;\n");
  std::string defaults = "[Default Applications]\n";
  // Each listed type maps to the one entry written above, so every one of them reaches the
  // recording default handler.
  for (const char* type :
       {"text/plain", "application/octet-stream", "x-scheme-handler/http", "x-scheme-handler/https",
        "x-scheme-handler/mailto", "x-scheme-handler/tel"}) {
    defaults += std::string(type) + "=tervalo-test-handler.desktop\n";
  }
  write_text(config / "mimeapps.list", defaults);

  // Only this desktop's entries count: no system programs, no session bus, no desktop-specific
  // defaults, local files only.
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  // The *_DIRS variables name the same folders as the *_HOME ones, so no system-wide folder is
  // searched.
  setenv("XDG_DATA_DIRS", data.c_str(), 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_CONFIG_DIRS", config.c_str(), 1);
  unsetenv("XDG_CURRENT_DESKTOP");
  setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  setenv("GIO_USE_VFS", "local", 1);
}

// Errors are swallowed because this destructor runs at process exit for a function-local static,
// where throwing would terminate.
RecordingDesktop::~RecordingDesktop() {
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::filesystem::path RecordingDesktop::program_in(const std::filesystem::path& folder,
                                                   std::string_view name) const {
  const auto program = folder / std::string(name);
  // The record shares the program's name, which is how wait_for_start(name) finds it.
  const auto record = records_ / std::string(name);
  // The record appears whole (written aside, then renamed), so a reader never sees half of it.
  write_text(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record.string() +
                          ".part' && /bin/mv '" + record.string() + ".part' '" + record.string() +
                          "'\n");
  // Mode 0755 lets the script run by path through its #!/bin/sh line.
  chmod(program.c_str(), 0755);
  return program;
}

std::filesystem::path RecordingDesktop::make_program(std::string_view name) const {
  return program_in(programs_, name);
}

// Removes and recreates both folders. The default handler lives in root_ and survives, while any
// earlier record of it under records_ goes.
void RecordingDesktop::reset() const {
  for (const auto& folder : {programs_, records_}) {
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
  }
}

// Polls every 20 ms for 500 attempts, so 500 × 20 ms = 10 s plus reading time. The record appears
// only through the rename, so a file that is found is complete.
std::optional<std::vector<std::string>> RecordingDesktop::wait_for_start(
    std::string_view program) const {
  const auto record = records_ / std::string(program);
  for (int attempt = 0; attempt < 500; ++attempt) {
    if (auto arguments = read_record(record)) return arguments;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return std::nullopt;
}

bool RecordingDesktop::never_started(std::string_view program) const {
  // A fixed 300 ms wait, then one check; a start that happens later than that is not seen.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return !std::filesystem::exists(records_ / std::string(program));
}

}  // namespace tervalo::testing

#pragma once
// A stand-in desktop for the opener tests: the default program for files, http, https, mailto
// and tel is a script that records its arguments, and named programs can be made in a folder
// that can stand as the whole PATH. Nothing real is ever started.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "peers/scoped_environment_variable.hpp"

namespace tervalo::testing {

class RecordingDesktop {
 public:
  // Set up once per process before anything asks GIO, which reads its folders only once.
  static RecordingDesktop& instance();
  ~RecordingDesktop();

  // Makes a program of that name in the programs folder; it records its arguments.
  std::filesystem::path make_program(std::string_view name) const;
  const std::filesystem::path& programs_folder() const { return programs_; }
  // Removes every program and record, so each test starts from an empty desktop.
  void reset() const;

  // The arguments of the program's (or, for "default-handler", the default program's) last
  // start, waiting up to 10 s for it; nullopt when it was not started.
  std::optional<std::vector<std::string>> wait_for_start(std::string_view program) const;
  // True when the program has not been started (checked after a short grace period).
  bool never_started(std::string_view program) const;

 private:
  RecordingDesktop();
  std::filesystem::path program_in(const std::filesystem::path& folder,
                                   std::string_view name) const;

  std::filesystem::path root_;
  std::filesystem::path programs_;
  std::filesystem::path records_;
};

// While it lives, PATH is the desktop's programs folder alone, so bare program names find only
// the programs a test made (never a browser of the machine).
class ProgramsFolderAsPath {
 public:
  explicit ProgramsFolderAsPath(const RecordingDesktop& desktop)
      : path_("PATH", desktop.programs_folder().string()) {}

 private:
  ScopedEnvironmentVariable path_;
};

}  // namespace tervalo::testing

#pragma once
// The application log: one file in this user's private temporary folder, made anew by the first
// line of each run.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tervalo {

// The program's log file name. The command-line runner keeps a log of its own beside it, so
// that running a command never empties the log of a program that runs at the same time.
inline constexpr std::string_view kProgramLogFileName = "tervalo-all.log";
inline constexpr std::string_view kInvokerLogFileName = "tervalo-invoke.log";

// Names the file that the first line opens; only a call before that line has an effect.
void use_log_file_name(std::string_view file_name);

// Writes "[HH:MM:SS.mmm] [category] message\n". Never fails towards the caller; the first call
// opens the file and ends the process with status 101 when it cannot.
void write_log_line(std::string_view category, std::string_view message);

// The full line as written, for a given local time of day in milliseconds since midnight.
std::string format_log_line(long long millis_of_day, std::string_view category,
                            std::string_view message);

// Where the log lives: the private temporary folder (created when missing) joined with the
// file name in use, or why that folder cannot be had.
std::expected<std::filesystem::path, std::string> log_file_path();

}  // namespace tervalo

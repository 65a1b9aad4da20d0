#pragma once
// The application log: one file in the temporary folder, emptied by the first line of each run.
#include <string>
#include <string_view>

namespace tervalo {

// Writes "[HH:MM:SS.mmm] [category] message\n". Never fails towards the caller; the first call
// opens the file and ends the process with status 101 when it cannot.
void write_log_line(std::string_view category, std::string_view message);

// The full line as written, for a given local time of day in milliseconds since midnight.
std::string format_log_line(long long millis_of_day, std::string_view category,
                            std::string_view message);

// Where the log lives: the temporary folder joined with the fixed file name.
std::string log_file_path();

}  // namespace tervalo

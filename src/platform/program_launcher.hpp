#pragma once
// Starting a program the user chose, with a file as its one argument.
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace tervalo {

// Starts the program with argv {program, file} and no shell; does not wait for it. A program
// text with a "/" is a path used as it is; a bare name is looked up in PATH. The browser names
// that the page offers from its Windows heritage ("chrome", "msedge") stand for an installed
// browser of that family (Chromium when the vendor's build is missing), and "firefox" also finds
// firefox-esr. Failures: "program path has no file name" for an empty text, "program not found"
// when no bare name is found, else the operating system's error text.
std::expected<void, std::string> launch_program(std::string_view program,
                                                const std::filesystem::path& file);

}  // namespace tervalo

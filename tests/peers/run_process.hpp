#pragma once
// Runs a helper program for a test (a peer script, doveadm) without a shell: the arguments go
// to the program as they are.
#include <string>
#include <vector>

namespace tervalo::test {

struct ProcessResult {
  int exit_code = -1;  // -1 when the program could not be started or did not exit normally
  std::string output;  // what it wrote to its standard output
};

// Starts argv[0] (looked up in PATH), with standard input read from `input_file` when it is
// not empty, and waits for it to end.
ProcessResult run_process(const std::vector<std::string>& argv, const std::string& input_file = "");

}  // namespace tervalo::test

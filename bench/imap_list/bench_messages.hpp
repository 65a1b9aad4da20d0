#pragma once
// Generated messages as mail clients meet them: several address headers, encoded words in
// some subjects and names, every tenth one with an attachment, bodies of a few kilobytes.
#include <cstddef>
#include <string>
#include <vector>

namespace tervalo::bench {

std::vector<std::string> bench_messages(std::size_t count);

}  // namespace tervalo::bench

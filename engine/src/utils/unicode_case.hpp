#pragma once
// Full Unicode case conversion of UTF-8 text: one character may become several (ß upper-cases
// to SS, İ lower-cases to i̇), and a capital sigma at the end of a word lower-cases to ς.
// No language-specific rules (Turkish, Lithuanian) apply.
#include <string>
#include <string_view>

namespace tervalo::engine {

std::string to_lower_case(std::string_view text);
// The same, appended to out (whose capacity a caller lowering many texts can reuse).
void append_lower_case(std::string& out, std::string_view text);
std::string to_upper_case(std::string_view text);

}  // namespace tervalo::engine

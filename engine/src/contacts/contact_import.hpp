#pragma once
// The two pure steps of importing an address-book export: splitting its CSV text into cells
// and bringing the telephone numbers people type into international form.
#include <string>
#include <string_view>

namespace tervalo::engine {

// JSON array of rows, each a JSON array of its cells with white space trimmed; quoted cells
// may hold commas, line ends and doubled quotes. Only the comma separates cells. "[]" for the
// empty text.
std::string parseCsvText(std::string_view csv_text);

// The number without blanks, tabs, parentheses, "-" and "."; a national number (one leading
// 0) becomes +49..., a leading 00 becomes +, and a longer number without + gets one.
std::string normalizePhone(std::string_view phone);

}  // namespace tervalo::engine

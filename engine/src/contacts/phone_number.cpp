// Telephone numbers as people type them, brought into international form for the address
// book.
#include <algorithm>
#include <iterator>

#include "contacts/contact_import.hpp"
#include "utils/utf8.hpp"

namespace tervalo::engine {

namespace {

// Numbers with more digits than this are taken to carry their country code already.
constexpr std::size_t longest_local_number = 10;

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == '(' || c == ')' || c == '-' || c == '.';
}

}  // namespace

std::string normalizePhone(std::string_view phone) {
  std::string number;
  std::copy_if(phone.begin(), phone.end(), std::back_inserter(number),
               [](char c) { return !is_separator(c); });
  if (number.starts_with("00")) {
    number.replace(0, 2, "+");
  } else if (number.starts_with('0')) {
    // A national number is taken to be German, the address book's home country.
    number.replace(0, 1, "+49");
  }
  if (count_characters(number) > longest_local_number && !number.starts_with('+')) {
    number.insert(0, 1, '+');
  }
  return number;
}

}  // namespace tervalo::engine

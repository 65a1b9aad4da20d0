/*
 * Reduces a form's type text to a vCard element name: it is upper-cased and kept only when it is
 * one capital followed by capitals, digits or '-', otherwise it becomes WORK.
 */
#include "contacts/vcard_type_name.hpp"

#include <algorithm>

#include "utils/unicode_case.hpp"

namespace tervalo::engine {

namespace {

bool is_capital(char c) {
  return c >= 'A' && c <= 'Z';
}

bool is_plain_type_name(std::string_view name) {
  return !name.empty() && is_capital(name.front()) &&
         std::all_of(name.begin(), name.end(),
                     [](char c) { return is_capital(c) || (c >= '0' && c <= '9') || c == '-'; });
}

}  // namespace

std::string vcard_type_name(std::string_view type) {
  std::string name = to_upper_case(type);
  // For example "home" gives HOME, while "x y" gives WORK because of its space.
  return is_plain_type_name(name) ? name : "WORK";
}

std::string vcard_phone_type_name(std::string_view type) {
  std::string name = vcard_type_name(type);
  return name == "CELL" ? "MOBILE" : name;
}

}  // namespace tervalo::engine

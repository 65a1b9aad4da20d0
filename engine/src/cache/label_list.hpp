#pragma once
// An entry's labels as the cache keeps them, one compact JSON array of strings, and a 32-bit
// summary of them that the entry record carries, so that a label search reads an entry's list
// only when the summary says the label may be in it.
#include <cstdint>
#include <string_view>

namespace tervalo::engine::cache {

// Calls visit(literal) for each element of the compact JSON array of strings, with the
// element's JSON string literal, quotation marks included.
template <class Visit>
void for_each_literal(std::string_view list, Visit visit) {
  std::size_t at = 1;  // after [
  while (at < list.size() && list[at] == '"') {
    std::size_t end = at + 1;
    while (end < list.size() && list[end] != '"') end += list[end] == '\\' ? 2 : 1;
    visit(list.substr(at, end + 1 - at));
    at = end + 2;  // after the closing quotation mark and the , or ]
  }
}

// One bit for the label whose JSON string literal is given.
std::uint32_t label_bit(std::string_view literal);

// The bits of all the list's labels.
std::uint32_t label_bits(std::string_view list);

}  // namespace tervalo::engine::cache

/*
 * Looks up a fetched BODY[...] item by its section text, ignoring letter case, and returns a
 * pointer that stays valid only while body_sections is unchanged.
 */
#include "net/imap/imap_response.hpp"

#include <algorithm>
#include <cctype>

namespace tervalo::imap {

namespace {

bool equal_ignoring_case(std::string_view left, std::string_view right) {
  // ranges::equal compares lengths first. Taking unsigned char keeps the values given to toupper
  // non-negative.
  return std::ranges::equal(left, right, [](unsigned char a, unsigned char b) {
    return std::toupper(a) == std::toupper(b);
  });
}

}  // namespace

const BodySection* FetchData::find_section(std::string_view section) const {
  auto found = std::ranges::find_if(body_sections, [&](const BodySection& candidate) {
    return equal_ignoring_case(candidate.section, section);
  });
  return found == body_sections.end() ? nullptr : &*found;
}

}  // namespace tervalo::imap
